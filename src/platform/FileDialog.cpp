// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileDialog.h"

#include "platform/DialogMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace {
TFileDialog::Answerer testAnswerer;
}

TFileDialog::TFileDialog(Kind kind, QObject* owner) : QObject(owner), kind_(kind) {}

void TFileDialog::setAnswerer(Answerer answerer) { testAnswerer = std::move(answerer); }

QStringList TFileDialog::qtNameFilters() const
{
    QStringList filters;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i],
                                                 QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return filters;
}

QString TFileDialog::withDefaultExt(const QString& name) const
{
    if (DefaultExt.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + DefaultExt;
}

QString TFileDialog::folderToOpen() const
{
    return FileName.isEmpty() ? InitialDir : QFileInfo(FileName).absolutePath();
}

bool TFileDialog::Execute()
{
    for (;;) {
        const std::optional<QString> typed = testAnswerer ? testAnswerer(*this) : runRealDialog();
        if (!typed)
            return false;
        // A folder-relative name is taken relative to the folder the dialog showed.
        QFileInfo chosen(withDefaultExt(*typed));
        if (chosen.isRelative() && !folderToOpen().isEmpty())
            chosen = QFileInfo(QDir(folderToOpen()), chosen.filePath());
        if (testAnswerer && !replaceConfirmed(chosen.absoluteFilePath()))
            continue;
        FileName = chosen.absoluteFilePath();
        return true;
    }
}

bool TFileDialog::replaceConfirmed(const QString& path)
{
    // A folder is no file to replace; saving onto it fails with its own error.
    const QFileInfo target(path);
    if (kind_ != Kind::Save || !ConfirmOverwrite || !target.exists() || target.isDir())
        return true;
    const QString title = QCoreApplication::translate("QFileDialog", "Save As");
    const QString question =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(target.fileName());
    return QMessageBox::warning(qobject_cast<QWidget*>(parent()), title, question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No)
           == QMessageBox::Yes;
}

std::optional<QString> TFileDialog::runRealDialog()
{
    const DialogMemory memory;
    QFileDialog dialog(qobject_cast<QWidget*>(parent()));
    dialog.setObjectName(kind_ == Kind::Open ? QStringLiteral("OpenDialog") : QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A typed name need not exist; the command reports it if it cannot be opened.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(qtNameFilters());
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !ConfirmOverwrite);
    if (!folderToOpen().isEmpty())
        dialog.setDirectory(folderToOpen());
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::string corePath(const QString& path)
{
    // Qt spells every path with '/', its dialogs too; the core quotes the
    // path it was given in its error texts, which must show it as the
    // system's own dialogs and Explorer do.
    const QString native = QDir::toNativeSeparators(path);
#ifdef Q_OS_WIN
    return native.toStdString();
#else
    return QFile::encodeName(native).toStdString();
#endif
}

QString fromCore(const char* text)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(text);
#else
    return QFile::decodeName(text);
#endif
}
