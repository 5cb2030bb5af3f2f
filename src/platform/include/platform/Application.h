// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application frame: owns Qt's application object, the title, the main
// window and the one place where a failed command is shown to the user.

#include <QString>

#include <exception>
#include <functional>

class QApplication;
class QLocale;
class QWidget;

class TApplication {
public:
    // Qt needs argc/argv; nothing the user passes there is acted on.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();
    QString Title() const { return title_; }
    void setTitle(const QString& title);

    // Creates the main window; closing it ends Run.
    template <typename Form>
    void CreateForm(Form** slot)
    {
        *slot = new Form();
        mainForm_ = *slot;
    }
    // Shows the main window and runs the event loop until it closes. Returns 0.
    int Run();

    // Runs one command to its end or to its first error, which is shown in the
    // error box; a command the user stopped (velquor::Cancelled) ends
    // silently. Errors never travel on into Qt's event code.
    static void runCommand(const std::function<void()>& command);
    // Shows failure as runCommand would, once the event being handled is
    // over: for a failure in a paint, in the editor's notifications or in
    // the clipboard's service to another program, where a message box's own
    // event loop must not run.
    static void reportLater(const std::exception_ptr& failure) noexcept;

    // The text the error box shows for an error message: a closing full stop
    // is added unless the message is empty or already ends in one of the
    // characters that sort up to "." (".", "!", ")", a blank...).
    static QString errorBoxText(const QString& message);
    static void showError(const QString& message);

    // Loads Qt's translations for locale, where the system has them.
    bool loadQtTranslations(const QLocale& locale);

private:
    QApplication* qt_;
    QWidget* mainForm_ = nullptr;
    QString title_;
};

// The one application object of the process, as the frame's commands see it.
TApplication* Application();
