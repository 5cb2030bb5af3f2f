// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"

#include "platform/FileDialog.h"
#include "platform/WindowFont.h"

#include <velquor/Cancelled.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <exception>
#include <new>

namespace {
TApplication* theApplication = nullptr;
}

TApplication* Application() { return theApplication; }

bool TApplication::loadQtTranslations(const QLocale& locale)
{
    // Qt's own texts (file dialogs, message box buttons) in the user's language:
    // from the program's resources where the build put them in (Windows has no
    // Qt of its own), else from the system's Qt.
    auto* translator = new QTranslator(qt_);
    for (const QString& folder :
         {QStringLiteral(":/velquor/translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)})
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator))
            return true;
    delete translator;
    return false;
}

TApplication::TApplication(int& argc, char** argv) : qt_(new QApplication(argc, argv)) { theApplication = this; }

TApplication::~TApplication()
{
    delete mainForm_;
    delete qt_;
    theApplication = nullptr;
}

void TApplication::Initialize()
{
    installWindowFontSubstitutes();
    // Every size the build put into the resources.
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/velquor")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    QApplication::setWindowIcon(icon);
    loadQtTranslations(QLocale::system());
}

void TApplication::setTitle(const QString& title)
{
    title_ = title;
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(title);
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->show();
    QApplication::exec();
    return 0;
}

void TApplication::runCommand(const std::function<void()>& command)
{
    QString message;
    try {
        command();
        return;
    } catch (const velquor::Cancelled&) {
        return;  // the user stopped it: nothing to tell
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        message = fromCore(error.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    showError(message);
}

void TApplication::reportLater(const std::exception_ptr& failure) noexcept
{
    try {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [failure] { runCommand([&] { std::rethrow_exception(failure); }); });
    } catch (...) {
        // Not even the room to say so: the failure has been undone already.
    }
}

QString TApplication::errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::showError(const QString& message)
{
    const QString title = theApplication ? theApplication->Title() : QString();
    QMessageBox box(QMessageBox::Critical, title, errorBoxText(message), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
