#pragma once

#include <QString>

// How an action on another program's selection ended: done, or why not, in one line.
struct ActionOutcome
{
    bool done = false;
    QString message;

    bool operator==(const ActionOutcome&) const = default;
};

// The outcome as the running instance answers a later start of the program: one line,
// "0 message" when done, "1 message" when not; line breaks in the message become spaces.
QString encodeAnswer(const ActionOutcome& outcome);

// The outcome such a line tells. A line of neither form is a failure that says so, whatever
// program wrote it.
ActionOutcome decodeAnswer(const QString& line);
