#include "output/web_assets.hpp"

namespace varnelix {

#if VARNELIX_WEB_ASSETS && defined(VARNELIX_WEB_ARRAYS)

// Each file's bytes as an array the build configuration wrote,
// varnelix_web_<name>, a 0 after them (unsigned: the files hold UTF-8 past
// ASCII).
#include "web_assets_data.inc"

namespace {
template <std::size_t N>
std::string_view bytesOf(const unsigned char (&data)[N]) {
    return {reinterpret_cast<const char*>(data), N - 1};
}
}  // namespace

const WebAssets* webAssets() {
    static const WebAssets assets{
#define VARNELIX_WEB_ASSET(name, path) bytesOf(varnelix_web_##name),
#include "output/web_assets.def"
#undef VARNELIX_WEB_ASSET
    };
    return &assets;
}

#elif VARNELIX_WEB_ASSETS

// Each file's bytes between a begin and an end symbol, read in at build time.
#define VARNELIX_WEB_ASSET(name, path)                                                     \
    asm(".section .rodata\n.balign 16\n.type varnelix_web_" #name "_begin, @object\n"     \
        "varnelix_web_" #name "_begin:\n.incbin \"" VARNELIX_WEB_DIR "/" path "\"\n"       \
        "varnelix_web_" #name "_end:\n.byte 0\n.previous\n");                              \
    extern "C" const char varnelix_web_##name##_begin[];                                   \
    extern "C" const char varnelix_web_##name##_end[];
#include "output/web_assets.def"
#undef VARNELIX_WEB_ASSET

namespace {
// The end label stands before the closing 0, so the difference is the file's exact length, and 0
// for an empty file.
std::string_view between(const char* begin, const char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}
}  // namespace

const WebAssets* webAssets() {
    static const WebAssets assets{
#define VARNELIX_WEB_ASSET(name, path) between(varnelix_web_##name##_begin, varnelix_web_##name##_end),
#include "output/web_assets.def"
#undef VARNELIX_WEB_ASSET
    };
    return &assets;
}

#else

const WebAssets* webAssets() { return nullptr; }

#endif

}  // namespace varnelix
