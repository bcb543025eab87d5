#pragma once

#include "desktop/Settings.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QKeySequenceEdit;
class QLabel;

// The settings the user can change: a shortcut for each action, the transliteration scheme,
// starting at login and staying in the background. A shortcut that cannot work is refused as
// soon as it is entered: the row says why and gets its previous keys back. Escape closes the
// dialog as Cancel does, and Restore defaults puts the defaults in every field.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Says why `keys` cannot serve `action` (held by another program, ...), or empty when it can.
    using ShortcutCheck = std::function<QString(SelectionAction action, const QKeySequence& keys)>;

    // `shortcutsNote`, when not empty, is shown under the shortcuts, its text selectable: it may
    // hold a command to copy.
    SettingsDialog(const DesktopSettings& current, ShortcutCheck check,
                   const QString& shortcutsNote, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The settings with the keys taken so far; after Cancel, what the dialog was opened with.
    DesktopSettings settings() const;

public slots:
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ShortcutRow
    {
        SelectionAction action;
        QKeySequenceEdit* editor;
        QLabel* problem;
        QKeySequence keys; // the last keys taken
    };

    void addShortcutRows(QGridLayout* grid);
    QComboBox* makeSchemeBox();
    // Takes what the row's editor holds, or puts its keys back and says why not; false then.
    bool takeKeys(ShortcutRow& row);
    QString refusal(const ShortcutRow& row, const QKeySequence& keys) const;
    void showProblem(ShortcutRow& row, const QString& problem);
    void fill(const DesktopSettings& settings);
    // Fills the fields and says at once which keys do not work (they stay).
    void present(const DesktopSettings& settings);
    void showSchemeNote();
    void fitMessages();

    DesktopSettings opened_;
    ShortcutCheck check_;
    std::vector<ShortcutRow> rows_;
    QComboBox* scheme_ = nullptr;
    QLabel* schemeNote_ = nullptr;
    QCheckBox* startAtLogin_ = nullptr;
    QCheckBox* keepRunning_ = nullptr;
};
