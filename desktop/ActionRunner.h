#pragma once

#include "desktop/ActionOutcome.h"
#include "desktop/SelectionAction.h"

#include <functional>
#include <memory>
#include <string>

class SelectionConverter;

// Runs an action on the selected text, however it was asked for (a shortcut, the tray, a
// later start of the program, or a start with none running): in our own field where it has
// the focus; else in the focused program, through the desktop's input; else, where the
// desktop lets no program reach another's selection, on the clipboard's text.
class ActionRunner
{
public:
    using Finished = std::function<void(const ActionOutcome&)>;

    ActionRunner();
    ~ActionRunner();

    // `finished` is called once when the action has ended: at once, or from the event loop. A
    // scheme that cannot serve the action ends it at once, nothing touched, with the reason.
    void run(SelectionAction action, const std::string& scheme, Finished finished);

private:
    std::unique_ptr<SelectionConverter> converter_; // none where the desktop gives no input
};
