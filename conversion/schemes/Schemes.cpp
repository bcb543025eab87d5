#include "conversion/schemes/Schemes.h"

#include "conversion/rules/RuleSets.h"
#include "conversion/schemes/BuiltInSchemeFiles.h"
#include "conversion/schemes/SchemeFile.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace viralon {

namespace {

struct Entry
{
    std::string_view name;
    bool reversible;
};

// The order of --list-schemes: the default, the Russian standards, then Ukraine's and
// Belarus's. Each but the first is a file in conversion/schemes/data.
constexpr Entry kCatalogue[] = {
    {kDefaultScheme, true},  {"ala_lc", false},         {"ala_lc_alt", false},
    {"bgn_pcgn", false},     {"bgn_pcgn_alt", false},   {"bs_2979", false},
    {"bs_2979_alt", false},  {"gost_16876", false},     {"gost_16876_alt", false},
    {"gost_52290", false},   {"gost_52535", false},     {"gost_7034", false},
    {"gost_779", true},      {"gost_779_alt", true},    {"icao_doc_9303", false},
    {"iso_9_1954", false},   {"iso_9_1968", false},     {"iso_9_1968_alt", false},
    {"mosmetro", false},     {"mvd_310", false},        {"mvd_310_fr", false},
    {"mvd_782", false},      {"scientific", false},     {"telegram", false},
    {"ungegn_1987", false},  {"wikipedia", false},      {"yandex_maps", false},
    {"yandex_money", false}, {"ukrainian_2010", false}, {"belarusian_2007", false},
};

constexpr std::string_view kDefaultDescription =
    "Viralon's own table, both ways, as the window's buttons convert";

std::unique_ptr<Scheme> defaultScheme()
{
    auto scheme =
        std::make_unique<Scheme>(std::string(kDefaultScheme), std::string(kDefaultDescription),
                                 std::make_unique<const RuleSet>(CyrillicToLatin()));
    scheme->setWayBack(std::make_unique<const RuleSet>(LatinToCyrillic()));
    return scheme;
}

std::unique_ptr<Scheme> builtInScheme(const Entry& entry)
{
    if (entry.name == kDefaultScheme)
        return defaultScheme();
    const auto files = detail::builtInSchemeFiles();
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const auto& f) { return f.name == entry.name; });
    if (file == files.end())
        throw SchemeError("no built-in file for the scheme " + std::string(entry.name));
    auto scheme = std::make_unique<Scheme>(
        readScheme(file->text, "built-in scheme " + std::string(entry.name)));
    if (entry.reversible)
        scheme->addWayBack();
    return scheme;
}

const Entry* entryNamed(std::string_view name)
{
    const auto found = std::find_if(std::begin(kCatalogue), std::end(kCatalogue),
                                    [&](const Entry& entry) { return entry.name == name; });
    return found == std::end(kCatalogue) ? nullptr : found;
}

} // namespace

const Scheme* findScheme(std::string_view name)
{
    static std::mutex guard;
    static std::map<std::string_view, std::unique_ptr<Scheme>> read;
    const Entry* entry = entryNamed(name);
    if (entry == nullptr)
        return nullptr;
    const std::lock_guard lock(guard);
    std::unique_ptr<Scheme>& scheme = read[entry->name];
    if (!scheme)
        scheme = builtInScheme(*entry);
    return scheme.get();
}

std::vector<SchemeListing> listSchemes()
{
    std::vector<SchemeListing> listing;
    for (const Entry& entry : kCatalogue)
        listing.push_back({entry.name, findScheme(entry.name)->description(), entry.reversible});
    return listing;
}

std::vector<std::string_view> reversibleSchemes()
{
    std::vector<std::string_view> names;
    for (const Entry& entry : kCatalogue) {
        if (entry.reversible)
            names.push_back(entry.name);
    }
    return names;
}

} // namespace viralon
