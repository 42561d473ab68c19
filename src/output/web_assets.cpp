#include "output/web_assets.hpp"

namespace varnelix {

#if VARNELIX_WEB_ASSETS && defined(VARNELIX_WEB_ARRAYS)

// Each file's bytes as an array the build configuration wrote, a 0 after them
// (unsigned: the files hold UTF-8 past ASCII).
#include "web_assets_data.inc"

namespace {
template <std::size_t N>
std::string_view bytesOf(const unsigned char (&data)[N]) {
    return {reinterpret_cast<const char*>(data), N - 1};
}
}  // namespace

const WebAssets* webAssets() {
    static const WebAssets assets{
        bytesOf(varnelix_report_template_data),
        bytesOf(varnelix_index_template_data),
        bytesOf(varnelix_viewer_data),
        bytesOf(varnelix_viewer_licence_data),
        bytesOf(varnelix_viewer_bundled_data),
    };
    return &assets;
}

#elif VARNELIX_WEB_ASSETS

// Each file's bytes between a begin and an end symbol, read in at build time.
#define VARNELIX_EMBED(name, path)                                              \
    asm(".section .rodata\n.balign 16\n.type " #name "_begin, @object\n" #name \
        "_begin:\n.incbin \"" path "\"\n" #name "_end:\n.byte 0\n.previous\n"); \
    extern "C" const char name##_begin[];                                       \
    extern "C" const char name##_end[];

VARNELIX_EMBED(varnelix_report_template, VARNELIX_WEB_DIR "/report.html")
VARNELIX_EMBED(varnelix_index_template, VARNELIX_WEB_DIR "/index.html")
VARNELIX_EMBED(varnelix_viewer, VARNELIX_WEB_DIR "/node_modules/3dmol/build/3Dmol-min.js")
VARNELIX_EMBED(varnelix_viewer_licence, VARNELIX_WEB_DIR "/node_modules/3dmol/LICENSE")
VARNELIX_EMBED(varnelix_viewer_bundled, VARNELIX_WEB_DIR "/node_modules/3dmol/build/3Dmol-min.js.LICENSE.txt")

namespace {
std::string_view between(const char* begin, const char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}
}  // namespace

const WebAssets* webAssets() {
    static const WebAssets assets{
        between(varnelix_report_template_begin, varnelix_report_template_end),
        between(varnelix_index_template_begin, varnelix_index_template_end),
        between(varnelix_viewer_begin, varnelix_viewer_end),
        between(varnelix_viewer_licence_begin, varnelix_viewer_licence_end),
        between(varnelix_viewer_bundled_begin, varnelix_viewer_bundled_end),
    };
    return &assets;
}

#else

const WebAssets* webAssets() { return nullptr; }

#endif

}  // namespace varnelix
