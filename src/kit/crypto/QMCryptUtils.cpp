/*
 * Builds the codings, digests and ciphers as Crypto++ filter chains that end in a string sink, so
 * the methods differ mainly in the chain they set up. String input is pushed through by pipe,
 * which keeps the output collected before a fault; the file digest pumps its own source and gives
 * an empty string instead. The ciphers share runCipher, which fits key and vector to the cipher's
 * sizes first. Nothing is kept between calls.
 */
#include "kit/crypto/QMCryptUtils.h"

// Has to stand before md5.h, which declares the CryptoPP::Weak namespace used by MD5Digest when
// this is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/des.h>
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <vector>

namespace kit {

namespace {

// Runs the data through the filter; on a fault the output so far is the result (the library reports faults by
// throwing, which must not leave this module).
std::string pipe(CryptoPP::BufferedTransformation* filter, std::string& sinkText, const std::string& data) {
    // Passing false keeps data from flowing during construction, which lies outside the try;
    // PumpAll then raises faults where they are caught. The source owns the filter and the sink
    // attached to it, and deletes both on return.
    CryptoPP::StringSource source(data, false, filter);
    try {
        source.PumpAll();
    } catch (const CryptoPP::Exception&) {
        // keep what was produced
    }
    return sinkText;
}

template <class Cipher, size_t KeySize, size_t IvSize>
std::string runCipher(bool encrypt, const std::string& key, const std::string& iv, const std::string& data) {
    unsigned char keyBytes[KeySize];
    unsigned char ivBytes[IvSize];
    QMCryptUtils::generateFixLengthByteArray(key, keyBytes, KeySize);
    QMCryptUtils::generateFixLengthByteArray(iv, ivBytes, IvSize);
    std::string out;
    // This outer try covers setting up the mode and the filter; faults while data flows are
    // already caught in pipe.
    try {
        if (encrypt) {
            typename CryptoPP::CBC_Mode<Cipher>::Encryption mode(keyBytes, KeySize, ivBytes);
            return pipe(new CryptoPP::StreamTransformationFilter(mode, new CryptoPP::StringSink(out),
                                                                 CryptoPP::StreamTransformationFilter::PKCS_PADDING),
                        out, data);
        }
        // The filter refers to this local mode, so pipe has to finish before the scope ends. When
        // 32 bytes of AES input end in a badly padded block, the first 16 decoded bytes are
        // already in the sink and are returned.
        typename CryptoPP::CBC_Mode<Cipher>::Decryption mode(keyBytes, KeySize, ivBytes);
        return pipe(new CryptoPP::StreamTransformationFilter(mode, new CryptoPP::StringSink(out),
                                                             CryptoPP::StreamTransformationFilter::PKCS_PADDING),
                    out, data);
    } catch (const CryptoPP::Exception&) {
        return out;
    }
}

}  // namespace

std::string QMCryptUtils::base64Encode(const std::string& data) {
    std::string out;
    return pipe(new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), false), out, data);
}

std::string QMCryptUtils::base64Decode(const std::string& text) {
    std::string out;
    // The Crypto++ decoder skips characters outside the Base64 alphabet, such as line breaks,
    // instead of raising a fault.
    return pipe(new CryptoPP::Base64Decoder(new CryptoPP::StringSink(out)), out, text);
}

std::string QMCryptUtils::hexEncode(const std::string& data) {
    std::string out;
    return pipe(new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), true), out, data);
}

std::string QMCryptUtils::hexDecode(const std::string& text) {
    std::string out;
    return pipe(new CryptoPP::HexDecoder(new CryptoPP::StringSink(out)), out, text);
}

std::string QMCryptUtils::MD5Digest(const std::string& data) {
    CryptoPP::Weak::MD5 md5;
    std::string out;
    return pipe(new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), false)), out,
                data);
}

std::string QMCryptUtils::SHA256FileDigest(const std::string& path) {
    std::string out;
    try {
        CryptoPP::SHA256 sha;
        // Passing true reads the whole file inside the constructor, so a failed open or read lands
        // in the catch below.
        CryptoPP::FileSource source(
            path.c_str(), true,
            new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), false)));
    } catch (const CryptoPP::Exception&) {
        return "";
    }
    return out;
}

std::string QMCryptUtils::tripleDESEncode(const std::string& key, const std::string& iv, const std::string& data) {
    return runCipher<CryptoPP::DES_EDE3, 24, 8>(true, key, iv, data);
}

std::string QMCryptUtils::tripleDESDecode(const std::string& key, const std::string& iv, const std::string& data) {
    return runCipher<CryptoPP::DES_EDE3, 24, 8>(false, key, iv, data);
}

std::string QMCryptUtils::AESEncode(const std::string& key, const std::string& iv, const std::string& data) {
    return runCipher<CryptoPP::AES, 16, 16>(true, key, iv, data);
}

std::string QMCryptUtils::AESDecode(const std::string& key, const std::string& iv, const std::string& data) {
    return runCipher<CryptoPP::AES, 16, 16>(false, key, iv, data);
}

void QMCryptUtils::generateFixLengthByteArray(const std::string& text, unsigned char* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The modulo both repeats and cuts: "abc" fitted to 8 bytes gives "abcabcab". The empty
        // test comes first because a remainder by size 0 is undefined.
        out[i] = text.empty() ? 0 : static_cast<unsigned char>(text[i % text.size()]);
    }
}

}  // namespace kit
