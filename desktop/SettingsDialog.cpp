#include "desktop/SettingsDialog.h"

#include "conversion/schemes/Schemes.h"
#include "desktop/ShortcutRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// With Ctrl held, X reports the Pause key as Break, which Qt knows no key for: without this the
// default Ctrl+Pause could not be typed back in.
constexpr quint32 kBreakKeysym = 0xff6b;
constexpr quint32 kPauseKeysym = 0xff13;

bool isBreak(const QKeyEvent& event)
{
    return (event.key() == 0 || event.key() == Qt::Key_unknown) &&
           event.nativeVirtualKey() == kBreakKeysym;
}

bool isPlainEscape(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Escape &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QLabel* plainLabel(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    // A reason or a note may hold a command line; "<" there must not start markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SettingsDialog::SettingsDialog(const DesktopSettings& current, ShortcutCheck check,
                               const QString& shortcutsNote, QWidget* parent)
    : QDialog(parent), opened_(current), check_(std::move(check))
{
    setWindowTitle(QStringLiteral("Viralon settings"));
    auto* layout = new QVBoxLayout(this);

    auto* shortcutsBox =
        new QGroupBox(QStringLiteral("Shortcuts for the selected text in any program"));
    auto* shortcutsLayout = new QVBoxLayout(shortcutsBox);
    auto* grid = new QGridLayout;
    addShortcutRows(grid);
    shortcutsLayout->addLayout(grid);
    QLabel* note = plainLabel(QStringLiteral("shortcutsNote"));
    note->setText(shortcutsNote);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    note->setVisible(!shortcutsNote.isEmpty());
    shortcutsLayout->addWidget(note);
    layout->addWidget(shortcutsBox);

    auto* form = new QFormLayout;
    scheme_ = makeSchemeBox();
    form->addRow(QStringLiteral("Transliteration &scheme:"), scheme_);
    schemeNote_ = plainLabel(QStringLiteral("schemeNote"));
    form->addRow(QString(), schemeNote_);
    connect(scheme_, &QComboBox::currentIndexChanged, this, &SettingsDialog::showSchemeNote);
    layout->addLayout(form);

    startAtLogin_ = new QCheckBox(QStringLiteral("Start in the background at &login"));
    startAtLogin_->setObjectName(QStringLiteral("startAtLogin"));
    layout->addWidget(startAtLogin_);
    keepRunning_ =
        new QCheckBox(QStringLiteral("&Keep running in the background when the window is closed"));
    keepRunning_->setObjectName(QStringLiteral("keepRunning"));
    layout->addWidget(keepRunning_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::RestoreDefaults);
    // A click on OK that took the focus would end the editor's recording on its way out, its
    // refusal shown in a dialog that closes at once. Left with the editor, the keys still
    // being entered are judged by accept(), which keeps the dialog open when they are refused.
    for (QAbstractButton* button : buttons->buttons())
        button->setFocusPolicy(Qt::TabFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QAbstractButton::clicked, this,
            [this] { present(defaultSettings()); });
    layout->addWidget(buttons);

    present(current);
}

SettingsDialog::~SettingsDialog()
{
    // Hiding the dialog on its way out moves the focus, and the editor that loses it reports
    // an edit to rows that are gone by then.
    for (const ShortcutRow& row : rows_)
        disconnect(row.editor, nullptr, this, nullptr);
}

void SettingsDialog::addShortcutRows(QGridLayout* grid)
{
    rows_.reserve(kSelectionActions.size());
    for (const SelectionAction action : kSelectionActions) {
        const QString name = fromView(actionName(action));
        const int line = 2 * static_cast<int>(rows_.size());
        const std::size_t index = rows_.size();

        auto* editor = new QKeySequenceEdit;
        editor->setObjectName(QStringLiteral("shortcut-") + name);
        editor->installEventFilter(this);
        auto* label = new QLabel(actionTitle(action) + u':');
        label->setBuddy(editor);

        auto* clear = new QToolButton;
        clear->setObjectName(QStringLiteral("clear-") + name);
        clear->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear"),
                                        style()->standardIcon(QStyle::SP_LineEditClearButton)));
        clear->setToolTip(QStringLiteral("No shortcut for “%1”").arg(actionTitle(action)));
        clear->setAutoRaise(true);

        QLabel* problem = plainLabel(QStringLiteral("problem-") + name);
        QPalette warning = problem->palette();
        const bool darkTheme = warning.color(QPalette::Window).lightness() < 128;
        warning.setColor(QPalette::WindowText,
                         darkTheme ? QColor(0xff, 0x7b, 0x63) : QColor(0xc0, 0x1c, 0x28));
        problem->setPalette(warning);
        problem->hide();

        grid->addWidget(label, line, 0);
        grid->addWidget(editor, line, 1);
        grid->addWidget(clear, line, 2);
        grid->addWidget(problem, line + 1, 1, 1, 2);
        rows_.push_back({action, editor, problem, {}});

        connect(editor, &QKeySequenceEdit::editingFinished, this,
                [this, index] { takeKeys(rows_[index]); });
        connect(clear, &QToolButton::clicked, this, [this, index] {
            ShortcutRow& row = rows_[index];
            row.keys = QKeySequence();
            row.editor->clear();
            showProblem(row, {});
        });
    }
}

QComboBox* SettingsDialog::makeSchemeBox()
{
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("scheme"));
    // The descriptions are the standards' full titles: the box would be as wide as the longest.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(40);
    for (const viralon::SchemeListing& scheme : viralon::listSchemes()) {
        QString text = fromView(scheme.name) + QStringLiteral(" — ") + fromView(scheme.description);
        if (!scheme.reversible)
            text += QStringLiteral(" (to Latin only)");
        box->addItem(text, fromView(scheme.name));
        box->setItemData(box->count() - 1, text, Qt::ToolTipRole);
    }
    return box;
}

bool SettingsDialog::takeKeys(ShortcutRow& row)
{
    const QKeySequence keys = firstChord(row.editor->keySequence());
    // The editor ends an edit on every focus-out, changed or not.
    if (keys == row.keys) {
        row.editor->setKeySequence(keys);
        return true;
    }
    if (const QString why = refusal(row, keys); !why.isEmpty()) {
        row.editor->setKeySequence(row.keys);
        showProblem(row, why);
        return false;
    }
    row.keys = keys;
    row.editor->setKeySequence(keys);
    showProblem(row, {});
    return true;
}

QString SettingsDialog::refusal(const ShortcutRow& row, const QKeySequence& keys) const
{
    // Keys the desktop keeps for itself never reach the editor, which then ends up empty: that
    // must not take the action's shortcut away unasked.
    if (keys.isEmpty() && !row.keys.isEmpty())
        return QStringLiteral("No keys came through (the desktop may keep them for itself); "
                              "press others, or use the button beside the field for no shortcut");
    if (keys.isEmpty())
        return {};
    const QString shown = keys.toString(QKeySequence::NativeText);
    if (const QString why = shortcutRefusal(keys); !why.isEmpty())
        return why;
    for (const ShortcutRow& other : rows_) {
        if (&other != &row && other.keys == keys)
            return QStringLiteral("%1 is already the shortcut for “%2”")
                .arg(shown, actionTitle(other.action));
    }
    if (check_) {
        if (const QString why = check_(row.action, keys); !why.isEmpty())
            return QStringLiteral("%1 cannot be used: %2").arg(shown, why);
    }
    return {};
}

void SettingsDialog::showProblem(ShortcutRow& row, const QString& problem)
{
    row.problem->setText(problem);
    row.problem->setVisible(!problem.isEmpty());
    fitMessages();
}

void SettingsDialog::showSchemeNote()
{
    const QString name = scheme_->currentData().toString();
    const bool goesBack = schemeRefusal(SelectionAction::ToCyrillic, name.toStdString()).empty();
    QStringList back;
    for (const std::string_view reversible : viralon::reversibleSchemes())
        back << fromView(reversible);
    schemeNote_->setText(
        goesBack ? QString()
                 : QStringLiteral("%1 converts to Latin only: “%2” refuses to run with it. The "
                                  "schemes that convert back: %3.")
                       .arg(name, actionTitle(SelectionAction::ToCyrillic),
                            back.join(QStringLiteral(", "))));
    schemeNote_->setVisible(!goesBack);
    fitMessages();
}

// A top-level window does not grow for the lines a word-wrapped label takes: without this the
// second line of a message is cut off.
void SettingsDialog::fitMessages()
{
    QLayout* whole = layout();
    if (whole == nullptr)
        return;
    whole->activate();
    const int needed = whole->hasHeightForWidth() ? whole->totalHeightForWidth(width())
                                                  : whole->totalMinimumSize().height();
    if (needed > height())
        resize(width(), needed);
}

void SettingsDialog::present(const DesktopSettings& settings)
{
    fill(settings);
    // Keys taken earlier that do not work now say so at once, though they stay.
    for (ShortcutRow& row : rows_)
        showProblem(row, refusal(row, row.keys));
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // The editor would take Escape as a shortcut; a dialog closes on it.
    if (isPlainEscape(key)) {
        reject();
        return true;
    }
    if (isBreak(key)) {
        QKeyEvent pause(QEvent::KeyPress, Qt::Key_Pause, key.modifiers(), key.nativeScanCode(),
                        kPauseKeysym, key.nativeModifiers(), key.text(), key.isAutoRepeat());
        QCoreApplication::sendEvent(watched, &pause);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::fill(const DesktopSettings& settings)
{
    for (ShortcutRow& row : rows_) {
        row.keys = settings.shortcut(row.action);
        row.editor->setKeySequence(row.keys);
        showProblem(row, {});
    }
    const int scheme = scheme_->findData(settings.scheme);
    scheme_->setCurrentIndex(scheme >= 0 ? scheme : 0);
    startAtLogin_->setChecked(settings.startAtLogin);
    keepRunning_->setChecked(settings.keepRunningWhenClosed);
    showSchemeNote();
}

DesktopSettings SettingsDialog::settings() const
{
    DesktopSettings settings = opened_;
    for (const ShortcutRow& row : rows_)
        settings.setShortcut(row.action, row.keys);
    settings.scheme = scheme_->currentData().toString();
    settings.startAtLogin = startAtLogin_->isChecked();
    settings.keepRunningWhenClosed = keepRunning_->isChecked();
    return settings;
}

void SettingsDialog::accept()
{
    bool allTaken = true;
    for (ShortcutRow& row : rows_)
        allTaken = takeKeys(row) && allTaken;
    if (allTaken)
        QDialog::accept();
}

void SettingsDialog::reject()
{
    fill(opened_);
    QDialog::reject();
}
