#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {
class Node;
class Scene;
class Texture2D;
}  // namespace engine

namespace framework {

class KZHost;

/// Static utilities shared by the whole game, and the bridge to the platform host.
///
/// The text, file-name, folder, clock and settings helpers (the first block below) need nothing beyond the
/// engine's platform layer and live in the `framework_utils` library; the bridge, node, timer, sound and capture
/// operations need the scene graph and live in `framework`.
class KZUtils {
public:
    /// The answer of a call-out that carries a callback: (code, text).
    using ActionCallback = std::function<void(int code, const std::string& text)>;

    // ===== plain helpers (framework_utils) ====================================================================

    /// Wall-clock milliseconds since 1970.
    static std::int64_t millisecond();
    /// Seeds the process-wide generator (lrand48 family) with the current time.
    static void randomize();
    /// 0 when n is 0, else a pseudo-random value in 0 .. n - 1.
    static int randomInt(int n);

    static bool equals(std::string_view a, std::string_view b) { return a == b; }
    /// Replaces the first occurrence of `from` (not empty) in text; false when there is none.
    static bool replace(std::string& text, std::string_view from, std::string_view to);
    /// The text with its first occurrence replaced.
    static std::string replace(const std::string& text, std::string_view from, std::string_view to);
    /// Replaces occurrences one by one until none is left (a `to` containing `from` stops after the first pass
    /// over the text instead of growing it forever).
    static void replaceAll(std::string& text, std::string_view from, std::string_view to);
    /// text followed by n with at least `width` digits, zero-padded ("pic_", 3, 2 -> "pic_03").
    static std::string stringAddInt(std::string_view text, int n, int width);
    static bool startWith(std::string_view text, std::string_view prefix);
    static bool endWith(std::string_view text, std::string_view suffix);

    /// The part up to and including the last "/", or "".
    static std::string getFilePath(std::string_view path);
    /// Removes the last occurrence of suffix when it lies after the last "/" and the path has a "." after it: the
    /// text from the suffix up to the last "." is cut ("ui/btn_sel.png", "_sel" -> "ui/btn.png").
    static std::string removeFileSuffix(const std::string& path, std::string_view suffix);
    /// removeFileSuffix, then suffix + extra inserted before the last "." (none: the path is returned unchanged).
    static std::string addFileSuffix(const std::string& path, std::string_view suffix, std::string_view extra);
    static std::string addFileSuffix(const std::string& path, std::string_view suffix, int extra);
    /// The file utility's existence test (search paths apply).
    static bool fileExists(const std::string& path);
    /// Byte copy through a temporary file renamed into place; false when the source cannot be read or the copy
    /// cannot be written.
    static bool copyFile(const std::string& from, const std::string& to);

    /// The engine's writable folder with a trailing "/". With a sub-folder ("pictureData/Import"), every missing
    /// folder along it is created (0755) and the full path is returned with a trailing "/". A sub-folder that is not
    /// a safe relative path (see isSafeRelativePath) is refused with an error line: nothing is created and the
    /// writable folder itself is returned.
    static std::string getWritableFolderPath(const std::string& sub = "");
    /// True for a relative path that stays below the folder it is appended to: not empty, no leading "/", no "."
    /// or ".." piece, no backslash or NUL. Picture names and category keys come from tables that a content update
    /// can replace, so every path built from them is checked with this first.
    static bool isSafeRelativePath(std::string_view path);

    /// "{x,y}": x is the number between the first character and the first ",", y the one between that "," and the
    /// last character. Without a "," x and y stay as they are; a piece that is not a number reads as 0.
    static void parsePositionCString(std::string_view text, float& x, float& y);
    /// Appends the decimal integers of a ","-separated text ("" adds nothing; a piece that is not a number adds 0).
    static void parseIntString(std::string_view text, std::vector<int>& out);
    /// The whole text as a decimal integer (blanks around it allowed); 0 for "" or anything else.
    static std::int64_t parseInt64(std::string_view text);

    /// The pieces of text between occurrences of the separator, empty pieces included: "" gives one empty piece,
    /// "a:" gives "a" and "".
    static std::vector<std::string> split(std::string_view text, char separator);
    /// The same, appended to out.
    static void split(std::string_view text, char separator, std::vector<std::string>& out);
    /// Piece `index` of a "|"-separated host text, "" when the text has fewer pieces.
    static std::string answerPart(std::string_view text, size_t index);

    /// True for the first call with a name, or when more than ms milliseconds passed since the last accepted call
    /// with it (which then becomes the last accepted one).
    static bool canClick(const std::string& name, std::int64_t ms);

    /// The settings-store bools "isFirstRunAfterInstall" / "isFirstRunAfterInstall2" (default true).
    static bool isFirstRunAfterInstall();
    static bool isInstallRun();

    /// The package name with the suffix of the distribution channel appended unless it already ends with it;
    /// unknown channels add nothing.
    static std::string getFullPackageName(const std::string& package, const std::string& channel);
    /// No effect (the host decides what a return to the foreground refreshes).
    static void onAppResume(bool longStay);

    // ===== the bridge (framework) =============================================================================

    /// The host the call-outs go to (not owned; null: every call-out does nothing and text call-outs answer "").
    static void setHost(KZHost* host);
    static KZHost* getHost();

    static void callaction_void(int code, const std::string& text);
    /// Sends the call-out and makes callback the pending callback (an empty one leaves the pending one as it was).
    static void callaction_void_callback(int type, int code, const std::string& text, ActionCallback callback);
    static std::string callaction_retstr(int code, const std::string& text);

    /// Entry point: the host's answer or event. Engine thread only. The pending callback is never called from
    /// inside: it runs at the next scheduler tick.
    static void cppcallback(int code, const std::string& text, int type);
    /// Entry point: code 39 answers "1" when ads are switched off, "0" otherwise; every other code "".
    static std::string javaActionRetString(int code);
    /// Entry point: the player dropped a file on the app's window and no request of the host was waiting for it.
    /// Broadcast as kFileDroppedEvent with the path as the event's text at the next scheduler tick (never from
    /// inside); the path is not checked here. With nobody listening at that tick (the game is still starting) the
    /// latest such file is kept for takeWaitingDrop instead. Engine thread only.
    static void fileDropped(const std::string& path);
    /// The dropped file kept while nobody listened ("" when none), forgotten once taken.
    static std::string takeWaitingDrop();
    /// The custom event of a dropped file; its text is the file's path.
    static constexpr const char* kFileDroppedEvent = "KZFileDroppedEvent";

    static int getLastActionCallbackType();
    static void clearActionCallback();
    static bool hasActionCallback();
    /// Whether the host shows no ads (the answer to code 39).
    static void setAdsSwitchedOff(bool off);
    /// Forgets the pending callback, the cached facts and the last answer (tests, and a host being replaced).
    static void resetBridge();

    /// The custom event broadcast when a full-screen interruption (an ad) starts; touch handling ends its
    /// gestures on it.
    static constexpr const char* kInterruptionEvent = "KZInterruptionEvent";
    /// The key the last capture is filed under in the texture cache.
    static constexpr const char* kCaptureTextureKey = "_K_KZ_SC";

    // -- call-outs by action ------------------------------------------------------------------------------------
    static void openURL(const std::string& url);
    static void sendEMail(const std::string& to, const std::string& subject, const std::string& body,
                          const std::string& attachment);
    /// A yes/no box; the pending callback gets (code, "1") for yes and (code, "0") for no.
    static void showMessageYesNo(int code, const std::string& title, const std::string& message,
                                 ActionCallback callback);
    /// A one-button box; the callback (when given) gets (-1, "1") when it is closed.
    static void showMessage(const std::string& title, const std::string& message, ActionCallback callback = {});
    /// Up to three buttons (empty ones are left out); the callback gets (tag, "1" | "2" | "3").
    static void showMessage3Button(const std::string& title, const std::string& message, const std::string& button1,
                                   const std::string& button2, const std::string& button3, int tag,
                                   ActionCallback callback);
    static void sharePhoto(const std::string& extra, const std::string& imageFile, const std::string& message);
    /// Sends "|" image "|" message (link and tag are the host's to add).
    static void richSharePhoto(const std::string& imageFile, const std::string& message, const std::string& link,
                               const std::string& tag);
    /// The folder where album images go, with a trailing "/" (code 5; "" without a host).
    static std::string getSystemAlbumFolder(const std::string& pictureName);
    /// Code 17 with the file, then code 34.
    static void addImageToSystemAlbum(const std::string& file);
    static std::string getAppVersion();
    static void updateMoreGameData(const std::string& extra, bool flag, const std::string& appId);
    static void checkRatingOnStartup(const std::string& a, const std::string& b, const std::string& c, bool flag);
    static void firstTimeRating(const std::string& a, const std::string& b, const std::string& c, bool flag);
    static void promptForRating(const std::string& a, const std::string& b, const std::string& c, bool flag);
    /// A photo request (code 30): text "|" five flags "|" request.
    static void showARCamera(int code, ActionCallback callback, const std::string& text, const bool flags[5],
                             const std::string& request);
    static void selectPhotoFromDeviceAlbum(int code, ActionCallback callback, bool flag);
    static void selectPhotoFromDeviceCamera(int code, ActionCallback callback, bool flag);
    static std::string getDeviceType();
    static std::string getTempFolderPath();
    static void clearAllLocalNotifications();
    static void addLocalNotification(const std::string& message, float delaySeconds, bool flag,
                                     const std::string& sound);
    static void registerLocalNotification();
    static bool isNetworkAvailable();
    static bool isWifiAvailable();
    static std::string getPlatformStoreName();
    static bool isMoreGameEnabled();
    /// Seconds since boot as the host tells them (0 when it says nothing usable).
    static std::int64_t getSystemUptime();
    static void setMoreGameEventCallbackEnabled();
    /// Plays a video (code 90); rects in screen pixels; the callback gets (0, answer).
    static void playVideo(const std::string& file, const std::string& extra, const engine::Rect& rect1,
                          const engine::Rect& rect2, ActionCallback callback);
    /// Code 105, then 112 when 105 answers "".
    static std::string getDeviceId();
    static std::string getOSName();
    static std::string getDeviceClass();
    static std::string getInstallInfo();
    static void playVibrateEffect();
    static std::string getOrvaneChannel();
    /// getFullPackageName with the host's distribution channel.
    static std::string getFullPackageName(const std::string& package);
    /// The host's banner size for the code, from its "width|height" answer (0 x 0 when it has none).
    static engine::Size getAdsSize(int code);
    static void hideAds();

    // ===== nodes, scenes and delayed calls (framework) ========================================================

    /// The node's bounding box in world space (through its parent; the box itself without a parent).
    static engine::Rect calculateAABBInWorld(const engine::Node* node);
    /// The node and every ancestor are visible.
    static bool isVisibleInParent(const engine::Node* node);
    /// Depth-first search of the descendants; each level looks at its own children before going deeper.
    static engine::Node* findChildByTag(const engine::Node* node, int tag);
    /// Moves the anchor (fractions) and the position together, so the node stays where it is on screen.
    static void setNodeAnchorPoint(engine::Node* node, const engine::Vec2& anchor);
    /// The node-to-world scale per axis.
    static engine::Vec2 getNodeToWorldScale(const engine::Node* node);
    /// The node-to-world rotation in degrees (clockwise), and per skew axis.
    static float getNodeToWorldRotation(const engine::Node* node);
    static engine::Vec2 getNodeToWorldRotationXY(const engine::Node* node);
    /// Calls fn once after delay seconds with the elapsed time (keys "_utilsTimer1", "_utilsTimer2", ...).
    static void delayExecute(float delay, std::function<void(float)> fn);
    /// Replaces the running scene, with a fade of that many seconds when not 0.
    static void showScene(engine::Scene* scene, float seconds);

    // ===== sound (framework) ==================================================================================

    static bool getIsBGMusicMute();
    static void setIsBGMusicMute(bool mute);
    static bool getIsEffectMute();
    static void setIsEffectMute(bool mute);
    /// Registers and preloads the file under the key when it exists (a debug line otherwise).
    static void addEffect(const std::string& key, const std::string& file);
    /// Key = the file name without folder and extension.
    static void addEffect(const std::string& file);
    static void addEffectOnce(const std::string& file);
    /// The effect key of a file: the name without folder and extension.
    static std::string effectKeyOf(std::string_view file);
    static bool isEffectRegistered(const std::string& key);
    /// Plays the key's file; -1 for an unknown key. Muted effects start silent.
    static int playEffect(const std::string& key, bool loop = false, float volume = 1.0f);
    static void stopEffect(int id);
    static void pauseAllEffect();
    static void resumeAllEffect();
    static bool isEffectPlaying(int id);
    static bool isEffectPlayingOrPaused(int id);
    /// Unloads and forgets every registered effect whose file is not listed.
    static void clearAllEffectExcept(const std::vector<std::string>& files);
    static void playBackgroundMusic(const std::string& file, float volume = 1.0f);
    static void stopBackgroundMusic();
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    /// The audio id of the background track, or -1.
    static int getBackgroundMusicId();
    static void pauseGameSound();
    static void resumeGameSound();
    static void pauseSound3x();
    static void resumeSound();
    /// Forgets the mute flags read, the registry and the background track (tests).
    static void resetSound();

    // ===== screen capture (framework) =========================================================================

    /// Set while a capture renders: clipping nodes read them to place their scissor boxes.
    static bool s_isCaptureScreen;
    static bool s_isCaptureScreenFrameSize;
    static engine::Vec2 s_isCaptureScreenOffset;

    /// Renders the node within rect (world points; the visible rectangle when empty) into an RGBA image of the
    /// rect's size (times the screen's pixel scale with frameSize). The image becomes the last capture and is filed
    /// in the texture cache under kCaptureTextureKey; null when there is no renderer or the capture fails.
    static engine::Texture2D* captureScreen(engine::Node* node, const engine::Rect& rect, bool frameSize);
    /// The file becomes the last capture (loaded through the texture cache); null when it cannot be loaded.
    static engine::Texture2D* captureScreenFromFile(const std::string& file);
    static void releaseLastScreenShot();
    static engine::Texture2D* getLastScreenShotTexture();
    /// Writes the last capture to the file (JPEG or PNG, by `jpeg`), alpha un-premultiplied first when asked.
    static bool saveLastScreenShot(const std::string& file, bool jpeg, bool unblendAlpha);
    /// The same into the temporary folder (code 40) as "screenshot.jpg" / ".png"; the file, or "" on failure.
    static std::string saveLastScreenShot(bool jpeg, bool unblendAlpha);
    /// Saves into the album folder (code 5) as name (without "/") + local time + extension, then codes 17 and 34.
    /// Returns the file, or "" on failure.
    static std::string saveLastScreenShotToSystemAlbum(const std::string& name, bool jpeg, bool unblendAlpha);
};

}  // namespace framework
