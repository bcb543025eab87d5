#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One format of what the clipboard held, as its owner served it.
struct ClipboardFormat
{
    std::string target; // X11: the target's atom name; elsewhere a MIME type
    std::string type;   // X11: the type of the owner's answer, which may differ from the target
    int unit = 8;       // X11: 8, 16 or 32 bits an item
    std::vector<char> bytes;
};

// Everything the clipboard held, format by format, with what could not be kept.
struct ClipboardContent
{
    bool hadOwner = false;
    std::vector<ClipboardFormat> formats;
    int unanswered = 0; // formats the owner did not give in time
    int overCap = 0;    // formats left out to keep within kClipboardCopyCap

    std::size_t size() const;
    // Overwrites every byte before releasing it: the clipboard may have held a password.
    void wipe();
    // What was left out, for the action's message; empty where all came.
    std::string shortfall() const;
};

// A clipboard manager keeps no more; a copy never holds more than this.
inline constexpr std::size_t kClipboardCopyCap = std::size_t{64} << 20;

// A copy of the clipboard under way, its answers brought in by the event loop.
class ClipboardCopy
{
public:
    virtual ~ClipboardCopy() = default;
    // Every format offered has come, or been refused.
    virtual bool finished() const = 0;
    // What has come so far; the formats still awaited count as unanswered.
    virtual ClipboardContent take() = 0;
};
