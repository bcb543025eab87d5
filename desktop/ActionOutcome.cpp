#include "desktop/ActionOutcome.h"

QString encodeAnswer(const ActionOutcome& outcome)
{
    return (outcome.done ? QStringLiteral("0 ") : QStringLiteral("1 ")) + outcome.message;
}

ActionOutcome decodeAnswer(const QString& line)
{
    const bool status = line.startsWith(u'0') || line.startsWith(u'1');
    if (status && (line.size() == 1 || line[1] == u' '))
        return {line[0] == u'0', line.mid(2)};
    return {
        false,
        QStringLiteral("the running Viralon gave an answer that cannot be read: \"%1\"").arg(line)};
}
