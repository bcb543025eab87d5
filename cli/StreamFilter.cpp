#include "cli/StreamFilter.h"

#include "conversion/Cp1251.h"
#include "conversion/Cp1251Converter.h"
#include "conversion/Letters.h"
#include "conversion/StreamConverter.h"

#include "conversion/Kernels.h"
#include "conversion/repair/WordRepair.h"

#include <cerrno>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace viralon::cli {

namespace {

// A pipe's default capacity. Smaller reads keep the buffer and what it converts to in the
// core's own cache and let a writer at the other end of a pipe go on sooner; on a pipe from
// `cat` this ran faster than reads of 128 KiB.
constexpr std::size_t kChunk = 64 * 1024;

// Between the bytes of the input and the converter: UTF-8 goes through as it is; Windows-1251
// goes through the byte pass or, where the rules do not fit it, is decoded on the way in and
// encoded on the way out.
class EncodedConverter
{
public:
    EncodedConverter(const RuleSet& rules, Encoding encoding, Output& output)
        : converter_(rules), encoding_(encoding), output_(output),
          bytePass_(encoding == Encoding::Cp1251 ? Cp1251Converter::compile(rules) : nullptr)
    {
    }

    void feed(std::string_view bytes)
    {
        if (encoding_ == Encoding::Utf8) {
            output_.write(converter_.feed(bytes));
            return;
        }
        if (bytePass_) {
            output_.write(bytePass_->feed(bytes));
            return;
        }
        decoded_.clear();
        cp1251::decode(bytes, decoded_);
        writeEncoded(converter_.feed(decoded_));
    }

    void finish()
    {
        if (encoding_ == Encoding::Utf8)
            output_.write(converter_.finish());
        else if (bytePass_)
            output_.write(bytePass_->finish());
        else
            writeEncoded(converter_.finish());
    }

private:
    void writeEncoded(std::string_view utf8)
    {
        encoded_.clear();
        // Every character here came from the code page or from a rule that gives Cyrillic or
        // ASCII, so the code page holds it.
        if (cp1251::encode(utf8, encoded_) != cp1251::kAllEncoded)
            throw std::logic_error("converted text has a character outside Windows-1251");
        output_.write(encoded_);
    }

    StreamConverter converter_;
    Encoding encoding_;
    Output& output_;
    // Windows-1251 in one pass over the bytes, where the rules fit it; else decoded, converted
    // and encoded again.
    std::unique_ptr<Cp1251Converter> bytePass_;
    std::string decoded_;
    std::string encoded_;
};

} // namespace

std::optional<std::string> pieceOutsideCp1251(const RuleSet& rules)
{
    std::string bytes;
    const auto unencodable = [&bytes](std::string_view piece) {
        bytes.clear();
        return cp1251::encode(piece, bytes) != cp1251::kAllEncoded;
    };
    std::vector<std::string_view> pieces;
    for (const PlainRule& rule : rules.plainRules())
        pieces.push_back(rule.output);
    for (const CombinationRule& rule : rules.combinationRules())
        pieces.push_back(rule.output);
    for (const ContextRule& rule : rules.contextRules())
        pieces.push_back(rule.output);
    for (const std::string_view piece : pieces) {
        for (const std::string& form : {std::string(piece), letters::capitals(piece)}) {
            if (unencodable(form))
                return form;
        }
    }
    return std::nullopt;
}

std::string describeConversion(const RuleSet& rules)
{
    const std::string windows1251 = Cp1251Converter::compile(rules)
                                        ? "one pass over the bytes"
                                        : "decoded to UTF-8, converted and encoded again";
    return "kernels " + describeKernels(rules) + "; Windows-1251: " + windows1251;
}

namespace {

// A descriptor handed over non-blocking (a shell or a parent program may do that) says "not
// now" rather than wait: wait for it here, as a blocking one would. Returns an errno value
// when the wait itself fails, else 0.
int waitFor(int fd, short events)
{
    pollfd wanted{fd, events, 0};
    while (::poll(&wanted, 1, -1) < 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool notNow(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

void Output::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (notNow(error) && waitFor(fd_, POLLOUT) == 0)
                continue;
            throw WriteError{error};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

namespace {

// A repair's text, or with --explain a line per changed word, in the chosen encoding.
class RepairedOutput
{
public:
    RepairedOutput(const Arguments& arguments, Output& output)
        : repair_(arguments.mode->repair()), encoding_(arguments.encoding),
          explain_(arguments.explain), output_(output)
    {
        repair_->keepChanges(explain_);
    }

    void feed(std::string_view bytes)
    {
        if (encoding_ == Encoding::Utf8) {
            write(repair_->feed(bytes));
            return;
        }
        decoded_.clear();
        cp1251::decode(bytes, decoded_);
        write(repair_->feed(decoded_));
    }

    void finish() { write(repair_->finish()); }

private:
    void write(std::string_view utf8)
    {
        if (explain_) {
            for (const repair::Change& change : repair_->takeChanges())
                writeEncoded(std::to_string(change.offset) + "\t" + change.word + "\t" +
                             change.result + "\t" + change.reason + "\n");
        } else {
            writeEncoded(utf8);
        }
    }

    // The repairs give letters and signs of the text itself, or their keyboard partners, all
    // in the code page.
    void writeEncoded(std::string_view utf8)
    {
        if (encoding_ == Encoding::Utf8) {
            output_.write(utf8);
            return;
        }
        encoded_.clear();
        cp1251::encode(utf8, encoded_);
        output_.write(encoded_);
    }

    std::unique_ptr<repair::WordRepair> repair_;
    Encoding encoding_;
    bool explain_;
    Output& output_;
    std::string decoded_;
    std::string encoded_;
};

// Reads `fd` to its end into `sink` (feed, then finish). Returns 0 or the errno of a read
// error; what was read before it still goes through.
template <typename Sink> int pump(int fd, Sink& sink)
{
    std::vector<char> buffer(kChunk);
    int readError = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && notNow(errno) && waitFor(fd, POLLIN) == 0)
            continue;
        if (got < 0)
            readError = errno;
        if (got <= 0)
            break;
        sink.feed({buffer.data(), static_cast<std::size_t>(got)});
    }
    sink.finish();
    return readError;
}

} // namespace

int convertStream(int fd, const Arguments& arguments, Output& output)
{
    if (arguments.mode->repair != nullptr) {
        RepairedOutput repaired(arguments, output);
        return pump(fd, repaired);
    }
    EncodedConverter converter(*arguments.rules, arguments.encoding, output);
    return pump(fd, converter);
}

} // namespace viralon::cli
