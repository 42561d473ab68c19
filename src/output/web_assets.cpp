/*
 * Hands out the page templates, the viewer script and the licence texts as views over bytes stored
 * in the program itself, so no file is opened at run time. The build flags choose one of three
 * webAssets(): over arrays, over symbols laid down by the assembler, or one that returns null,
 * which callers must test for.
 */
#include "output/web_assets.hpp"

namespace varnelix {

#if VARNELIX_WEB_ASSETS && defined(VARNELIX_WEB_ARRAYS)

// Each file's bytes as an array the build configuration wrote, a 0 after them.
#include "web_assets_data.inc"

const WebAssets* webAssets() {
    // The - 1 leaves out the closing 0: an array of 4 bytes gives a view of 3.
    static const WebAssets assets{
        {varnelix_report_template_data, sizeof varnelix_report_template_data - 1},
        {varnelix_index_template_data, sizeof varnelix_index_template_data - 1},
        {varnelix_viewer_data, sizeof varnelix_viewer_data - 1},
        {varnelix_viewer_licence_data, sizeof varnelix_viewer_licence_data - 1},
        {varnelix_viewer_bundled_data, sizeof varnelix_viewer_bundled_data - 1},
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

// The C linkage keeps each declared name equal to its assembler label, even inside this namespace.
VARNELIX_EMBED(varnelix_report_template, VARNELIX_WEB_DIR "/report.html")
VARNELIX_EMBED(varnelix_index_template, VARNELIX_WEB_DIR "/index.html")
VARNELIX_EMBED(varnelix_viewer, VARNELIX_WEB_DIR "/node_modules/3dmol/build/3Dmol-min.js")
VARNELIX_EMBED(varnelix_viewer_licence, VARNELIX_WEB_DIR "/node_modules/3dmol/LICENSE")
VARNELIX_EMBED(varnelix_viewer_bundled, VARNELIX_WEB_DIR "/node_modules/3dmol/build/3Dmol-min.js.LICENSE.txt")

namespace {
// The end label stands before the closing 0, so the difference is the file's exact length, and 0
// for an empty file.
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
