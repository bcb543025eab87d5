#include "conversion/schemes/SchemeFile.h"

#include "conversion/Utf8.h"
#include "conversion/schemes/RepeatedKeys.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <span>

namespace viralon {

namespace {

using Json = nlohmann::json;

// The keys a scheme file may have: those of the iuliia schema files.
constexpr std::array<std::string_view, 10> kKnownKeys{
    "name",         "aliases",      "description",    "url",     "comments", "mapping",
    "prev_mapping", "next_mapping", "ending_mapping", "samples",
};
// The rule tables: their keys name characters, in small or capital letters alike.
constexpr std::array<std::string_view, 4> kRuleTables{"mapping", "prev_mapping", "next_mapping",
                                                      "ending_mapping"};
constexpr std::uint64_t kHighestRank = 1000;
// And those a built-in file may have besides.
constexpr std::array<std::string_view, 2> kCatalogueKeys{"reversible", "listing_rank"};

bool holds(std::span<const std::string_view> keys, std::string_view key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A key with its code points, for a key of a rule table: "а" (U+0430).
std::string quotedWithCodePoints(std::string_view key)
{
    std::string text = "\"" + std::string(key) + "\" (";
    for (const char* at = key.data(); at < key.data() + key.size();) {
        const utf8::Character character = utf8::decode(at, key.data() + key.size());
        char codePoint[16];
        std::snprintf(codePoint, sizeof codePoint, "%sU+%04X", at == key.data() ? "" : " ",
                      static_cast<unsigned>(character.codePoint));
        text += codePoint;
        at += std::max<std::size_t>(character.length, 1);
    }
    return text + ")";
}

std::string describe(const RepeatedKey& repeated)
{
    const auto where = [](const TextPlace& place) {
        return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
    };
    if (repeated.table.empty())
        return where(repeated.place) + ": the key \"" + repeated.key +
               "\" is named twice, first on line " + std::to_string(repeated.firstPlace.line);
    std::string text = where(repeated.place) + ": \"" + repeated.table + "\": the key " +
                       quotedWithCodePoints(repeated.key) + " is named twice, first ";
    if (repeated.firstKey != repeated.key)
        text += "as " + quotedWithCodePoints(repeated.firstKey) + " ";
    return text + "on line " + std::to_string(repeated.firstPlace.line);
}

class SchemeReader
{
public:
    // With `place`, the file is a built-in one, and its catalogue keys are read into it.
    SchemeReader(std::string_view origin, CataloguePlace* place) : origin_(origin), place_(place) {}

    Scheme read(std::string_view text)
    {
        const Json file = parse(text);
        if (!file.is_object())
            throw error("the file is not a JSON object");
        if (const std::optional<RepeatedKey> repeated = findRepeatedKey(text, kRuleTables))
            throw error(describe(*repeated));
        for (const auto& [key, value] : file.items()) {
            if (!holds(kKnownKeys, key) && !(place_ != nullptr && holds(kCatalogueKeys, key)))
                throw error("unknown key \"" + key + "\"");
        }
        if (place_ != nullptr)
            readPlace(file);
        if (!file.contains("mapping"))
            throw error("no \"mapping\"");
        for (const char* key : {"name", "description", "url"})
            (void)optionalString(file, key);
        readLetters(file);
        readContext(file, "prev_mapping", Context::StartOfWord, Context::AfterCharacter);
        readContext(file, "next_mapping", Context::LastOfWord, Context::BeforeCharacter);
        readEndings(file);
        std::vector<Scheme::Sample> samples = readSamples(file);
        return Scheme(optionalString(file, "name"), optionalString(file, "description"), rules(),
                      std::move(samples));
    }

private:
    Json parse(std::string_view text) const
    {
        try {
            return Json::parse(text.begin(), text.end());
        } catch (const Json::parse_error& e) {
            // nlohmann's message says where: "parse error at line 3, column 7: ...".
            throw error(std::string("malformed JSON: ") + e.what());
        } catch (const Json::exception& e) {
            // A number too large for any type, and the like: the text is no usable JSON.
            throw error(std::string("malformed JSON: ") + e.what());
        }
    }

    void readPlace(const Json& file) const
    {
        if (const auto found = file.find("reversible"); found != file.end()) {
            if (!found->is_boolean())
                throw error("\"reversible\" is not true or false");
            place_->reversible = found->get<bool>();
        }
        if (const auto found = file.find("listing_rank"); found != file.end()) {
            if (!found->is_number_unsigned() || found->get<std::uint64_t>() > kHighestRank)
                throw error("\"listing_rank\" is not a whole number from 0 to 1000");
            place_->listingRank = found->get<int>();
        }
    }

    std::string optionalString(const Json& file, const char* key) const
    {
        const auto found = file.find(key);
        if (found == file.end() || found->is_null())
            return {};
        if (!found->is_string())
            throw error(std::string("\"") + key + "\" is not a string");
        return found->get<std::string>();
    }

    // A rule table: an object of strings, or null for none.
    const Json* table(const Json& file, const std::string& key) const
    {
        const auto found = file.find(key);
        if (found == file.end() || found->is_null())
            return nullptr;
        if (!found->is_object())
            throw error("\"" + key + "\" is not an object");
        for (const auto& [ruleKey, value] : found->items()) {
            if (ruleKey.empty())
                throw error("\"" + key + "\" has a rule with an empty key");
            if (!value.is_string())
                throw error("\"" + key + "\": the value of \"" + ruleKey + "\" is not a string");
        }
        return &*found;
    }

    void readLetters(const Json& file)
    {
        const Json* letters = table(file, "mapping");
        for (const auto& [key, value] : letters->items()) {
            const utf8::Character letter = oneCharacter(key);
            if (letter.length != key.size())
                throw error("\"mapping\": the key \"" + key + "\" is not one character");
            plain_.push_back({letter.codePoint, keep(value.get<std::string>())});
        }
    }

    // prev_mapping and next_mapping: a key of one character holds at the start (or the end)
    // of a word, one of two characters beside the other.
    void readContext(const Json& file, const std::string& key, Context single, Context pair)
    {
        const Json* rules = table(file, key);
        if (rules == nullptr)
            return;
        for (const auto& [ruleKey, value] : rules->items()) {
            const std::size_t characters = utf8::countCharacters(ruleKey);
            if (characters > 2)
                throw error("\"" + key + "\": the key \"" + ruleKey +
                            "\" has more than two characters");
            context_.push_back(
                {characters == 1 ? single : pair, keep(ruleKey), keep(value.get<std::string>())});
        }
    }

    void readEndings(const Json& file)
    {
        const Json* endings = table(file, "ending_mapping");
        if (endings == nullptr)
            return;
        std::vector<ContextRule> rules;
        for (const auto& [key, value] : endings->items())
            rules.push_back({Context::EndOfWord, keep(key), keep(value.get<std::string>())});
        // The longest ending that fits is the one meant.
        std::stable_sort(
            rules.begin(), rules.end(),
            [](const ContextRule& a, const ContextRule& b) { return a.key.size() > b.key.size(); });
        context_.insert(context_.begin(), rules.begin(), rules.end());
    }

    std::vector<Scheme::Sample> readSamples(const Json& file) const
    {
        std::vector<Scheme::Sample> samples;
        const auto found = file.find("samples");
        if (found == file.end() || found->is_null())
            return samples;
        const auto bad = [this] {
            return error("\"samples\" is not a list of [Cyrillic, Latin] pairs of strings");
        };
        if (!found->is_array())
            throw bad();
        for (const Json& pair : *found) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string())
                throw bad();
            samples.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
        }
        return samples;
    }

    std::unique_ptr<const RuleSet> rules() const
    {
        try {
            return std::make_unique<const RuleSet>(
                RuleTables{plain_, {}, context_, CasePolicy::FollowWord});
        } catch (const std::runtime_error& e) {
            // Two keys that differ only in case name the same letter.
            throw error(e.what());
        }
    }

    static utf8::Character oneCharacter(const std::string& text)
    {
        return utf8::decode(text.data(), text.data() + text.size());
    }

    std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }

    SchemeError error(const std::string& what) const
    {
        return SchemeError(std::string(origin_) + ": " + what);
    }

    std::string_view origin_;
    CataloguePlace* place_;
    std::deque<std::string> texts_;
    std::vector<PlainRule> plain_;
    std::vector<ContextRule> context_;
};

} // namespace

Scheme readScheme(std::string_view json, std::string_view origin)
{
    if (json.size() > kLargestSchemeFile)
        throw SchemeError(std::string(origin) + ": larger than " +
                          std::to_string(kLargestSchemeFile >> 20) + " MB");
    return SchemeReader(origin, nullptr).read(json);
}

Scheme readBuiltInScheme(std::string_view json, std::string_view origin, CataloguePlace& place)
{
    return SchemeReader(origin, &place).read(json);
}

} // namespace viralon
