#include "desktop/ActionOutcome.h"

QString encodeAnswer(const ActionOutcome& outcome)
{
    // A line break inside would end the answer early and leave the rest to be taken for the
    // answer to the next request.
    QString message = outcome.message;
    message.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return (outcome.done ? QStringLiteral("0 ") : QStringLiteral("1 ")) + message;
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
