// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open and save dialog components. Each lives as long as its window and
// remembers the file chosen last, which it offers again the next time.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

// A path as the core's file calls take it: the system's own bytes for a
// name on Linux (the locale's encoding, as QFile uses), UTF-8 on Windows,
// where the core hands it to the wide calls (the ANSI code page would lose
// every letter outside it); with the system's separator ('\' on Windows),
// as the core's error texts show it to the user.
std::string corePath(const QString& path);
// A text from the core, such as an error's, which may hold a path spelled as
// corePath spells it: back as Qt's string.
QString fromCore(const char* text);

class TFileDialog : public QObject {
    Q_OBJECT
public:
    enum class Kind { Open, Save };

    TFileDialog(Kind kind, QObject* owner);

    QString DefaultExt;  // added, with a dot, to a name typed without an extension
    QString Filter;      // "caption|pattern" pairs, as "Текстовый файл|*.txt"
    QString FileName;    // the last confirmed choice, a full path
    QString InitialDir;  // where the dialog opens while FileName is empty
    // A save dialog asks before a chosen file that exists is replaced; "No"
    // returns to the dialog.
    bool ConfirmOverwrite = false;

    // Runs the dialog modally. True when the user confirmed; FileName then
    // holds the chosen file's full path.
    bool Execute();

    // What the user typed and confirmed, or nothing when they cancelled.
    using Answerer = std::function<std::optional<QString>(TFileDialog&)>;
    // Lets a test answer every dialog in place of the user; empty restores
    // the real dialog.
    static void setAnswerer(Answerer answerer);

    // The name filters in the form Qt's dialog expects.
    QStringList qtNameFilters() const;
    // name with DefaultExt added where it has no extension of its own.
    QString withDefaultExt(const QString& name) const;

private:
    std::optional<QString> runRealDialog();
    // Qt's dialog asks its own question; a test's answer gets the same one.
    bool replaceConfirmed(const QString& path);
    QString folderToOpen() const;

    Kind kind_;
};

class TOpenDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* owner) : TFileDialog(Kind::Open, owner) {}
};

class TSaveDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* owner) : TFileDialog(Kind::Save, owner) {}
};
