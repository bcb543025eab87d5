/*
 * Totals, erases and reports on a clipboard copy held in memory.
 */
#include "platform/ClipboardContent.h"

#include <string.h>

namespace {

void wipeBytes(std::vector<char>& bytes)
{
    // explicit_bzero is not optimized away, as a plain memset just before the release might be.
    if (!bytes.empty())
        ::explicit_bzero(bytes.data(), bytes.size());
    // clear() would keep the buffer allocated; swapping with an empty vector releases it.
    std::vector<char>().swap(bytes);
}

} // namespace

std::size_t ClipboardContent::size() const
{
    std::size_t total = 0;
    for (const ClipboardFormat& format : formats)
        total += format.bytes.size();
    return total;
}

void ClipboardContent::wipe()
{
    for (ClipboardFormat& format : formats)
        wipeBytes(format.bytes);
    std::vector<ClipboardFormat>().swap(formats);
    // The two counters are left as they were, so shortfall gives the same answer after a wipe.
    hadOwner = false;
}

std::string ClipboardContent::shortfall() const
{
    std::string said;
    if (unanswered > 0)
        said +=
            std::to_string(unanswered) + " format(s) the clipboard's owner did not give in time";
    if (overCap > 0) {
        if (!said.empty())
            said += " and ";
        said += std::to_string(overCap) + " format(s) over the " +
                std::to_string(kClipboardCopyCap >> 20) + " MB a copy keeps";
    }
    return said.empty() ? said : "the clipboard is back without " + said;
}
