#include "conversion/repair/LayoutModel.h"

#include <array>
#include <cstring>
#include <stdexcept>

// The model file, built from Debian's dictionaries and texts at build time, is taken into the
// program whole: no file to find at run time.
asm(".section .rodata\n"
    ".balign 16\n"
    ".global viralon_layout_model\n"
    "viralon_layout_model:\n"
    ".incbin \"" VIRALON_LAYOUT_MODEL_FILE "\"\n"
    ".global viralon_layout_model_end\n"
    "viralon_layout_model_end:\n"
    ".previous\n");

extern "C" const std::uint8_t viralon_layout_model[];
extern "C" const std::uint8_t viralon_layout_model_end[];

namespace viralon::repair {

namespace {

std::array<LanguageModel, 2> readModels()
{
    std::span<const std::uint8_t> bytes(viralon_layout_model,
                                        viralon_layout_model_end - viralon_layout_model);
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "VLM1", 4) != 0)
        throw std::runtime_error("the layout model is not one");
    bytes = bytes.subspan(4);
    std::array<LanguageModel, 2> models;
    bytes = models[0].read(Language::Russian, bytes);
    models[1].read(Language::English, bytes);
    return models;
}

} // namespace

const LanguageModel& builtInModel(Language language)
{
    static const std::array<LanguageModel, 2> models = readModels();
    return models[static_cast<int>(language)];
}

} // namespace viralon::repair
