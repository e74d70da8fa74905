#pragma once

#include <string>

namespace kit {

/// Text-to-text codings and ciphers (texts are byte strings). Malformed input (bad Base64, wrong padding) never
/// throws: the result is whatever was decoded before the fault, possibly empty.
class QMCryptUtils {
public:
    /// Standard Base64 with "=" padding and no line breaks.
    static std::string base64Encode(const std::string& data);
    static std::string base64Decode(const std::string& text);
    /// Upper-case hexadecimal, two digits per byte, no separators.
    static std::string hexEncode(const std::string& data);
    static std::string hexDecode(const std::string& text);
    /// The MD5 digest as 32 lower-case hexadecimal digits.
    static std::string MD5Digest(const std::string& data);
    /// The SHA-256 digest of a file as 64 lower-case hexadecimal digits, read in pieces; "" when it cannot be read.
    static std::string SHA256FileDigest(const std::string& path);
    /// Three-key Triple-DES (EDE) in CBC mode with PKCS #7 padding; key fitted to 24 bytes, vector to 8.
    static std::string tripleDESEncode(const std::string& key, const std::string& iv, const std::string& data);
    static std::string tripleDESDecode(const std::string& key, const std::string& iv, const std::string& data);
    /// AES-128 in CBC mode with PKCS #7 padding; key and vector fitted to 16 bytes.
    static std::string AESEncode(const std::string& key, const std::string& iv, const std::string& data);
    static std::string AESDecode(const std::string& key, const std::string& iv, const std::string& data);
    /// Fits the text to n bytes: an empty text gives zeros, a long one its first n bytes, a short one is repeated.
    static void generateFixLengthByteArray(const std::string& text, unsigned char* out, size_t n);
};

}  // namespace kit
