#include "conversion/schemes/Schemes.h"

#include "conversion/rules/RuleSets.h"
#include "conversion/schemes/BuiltInSchemeFiles.h"
#include "conversion/schemes/SchemeFile.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace viralon {

namespace {

// A built-in scheme as read, with its place in the catalogue.
struct Entry
{
    std::string_view name; // the file's
    std::unique_ptr<Scheme> scheme;
    CataloguePlace place;
};

constexpr std::string_view kDefaultDescription =
    "Viralon's own table, both ways, as the window's buttons convert";

Entry defaultEntry()
{
    auto scheme =
        std::make_unique<Scheme>(std::string(kDefaultScheme), std::string(kDefaultDescription),
                                 std::make_unique<const RuleSet>(CyrillicToLatin()));
    scheme->setWayBack(std::make_unique<const RuleSet>(LatinToCyrillic()));
    return {kDefaultScheme, std::move(scheme), {.reversible = true}};
}

Entry fileEntry(const detail::BuiltInSchemeFile& file)
{
    Entry entry;
    entry.name = file.name;
    entry.scheme = std::make_unique<Scheme>(
        readBuiltInScheme(file.text, "built-in scheme " + std::string(file.name), entry.place));
    if (entry.place.reversible)
        entry.scheme->addWayBack();
    return entry;
}

const detail::BuiltInSchemeFile* fileNamed(std::string_view name)
{
    const auto files = detail::builtInSchemeFiles();
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const auto& file) { return file.name == name; });
    return found == files.end() ? nullptr : &*found;
}

// The built-in scheme of that name, each read on first use and kept; null if there is none.
const Entry* entryNamed(std::string_view name)
{
    static std::mutex guard;
    static std::map<std::string_view, Entry, std::less<>> read;
    const bool isDefault = name == kDefaultScheme;
    const detail::BuiltInSchemeFile* file = isDefault ? nullptr : fileNamed(name);
    if (!isDefault && file == nullptr)
        return nullptr;
    const std::lock_guard lock(guard);
    const std::string_view key = isDefault ? kDefaultScheme : file->name;
    auto found = read.find(key);
    if (found == read.end())
        found = read.emplace(key, isDefault ? defaultEntry() : fileEntry(*file)).first;
    return &found->second;
}

// The default, then every file of conversion/schemes/data by its rank and name.
std::vector<const Entry*> catalogue()
{
    std::vector<const Entry*> entries;
    for (const detail::BuiltInSchemeFile& file : detail::builtInSchemeFiles())
        entries.push_back(entryNamed(file.name));
    std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
        return std::tuple(a->place.listingRank, a->name) <
               std::tuple(b->place.listingRank, b->name);
    });
    entries.insert(entries.begin(), entryNamed(kDefaultScheme));
    return entries;
}

} // namespace

const Scheme* findScheme(std::string_view name)
{
    const Entry* entry = entryNamed(name);
    return entry == nullptr ? nullptr : entry->scheme.get();
}

std::vector<SchemeListing> listSchemes()
{
    std::vector<SchemeListing> listing;
    for (const Entry* entry : catalogue()) {
        listing.push_back({entry->name, entry->scheme->description(), entry->place.reversible});
    }
    return listing;
}

std::vector<std::string_view> reversibleSchemes()
{
    std::vector<std::string_view> names;
    for (const SchemeListing& listing : listSchemes()) {
        if (listing.reversible)
            names.push_back(listing.name);
    }
    return names;
}

} // namespace viralon
