// SPDX-License-Identifier: GPL-3.0-or-later
// The window as part of a desktop: files dropped on it, screen readers,
// Qt's own texts in the user's language.

#include "GuiTestMain.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>

using namespace std::string_literals;

// Plays the desktop's part: it builds drag and drop events by hand, sends them to the window or
// one of its boxes, and checks both the action taken and what became of the list and the texts.
// The events go in the order a real drag has, and a refusal ends the drag at once. An opened list
// shows in the combo box's items or in a pick. The remaining tests read the controls through Qt's
// accessibility interface and load Qt's Russian translation before they look at its texts.
class DesktopTest : public QObject, WindowFixture {
    Q_OBJECT

    // Drags mime over the window and drops it; true when the window took it.
    bool drop(QMimeData* mime)
    {
        const QPoint at(100, 150);
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        // Has to come before the drop: Qt hands the drop to the widget that accepted the enter
        // event.
        QApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        // Lets work that the drop has queued run before the caller looks at the window.
        QApplication::processEvents();
        return dropped.isAccepted();
    }
    // The caller owns the result. Drag events only point to their data, so it has to outlive the
    // drop.
    static QMimeData* files(const QList<QUrl>& urls)
    {
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        return mime;
    }
    // Drags mime onto the middle of target as a file manager does with
    // Shift held (proposing a move), and drops it there; the action the
    // window took, IgnoreAction when it refused.
    static Qt::DropAction dropOn(QWidget* target, QMimeData* mime, Qt::DropActions offered)
    {
        const QPoint at = target->rect().center();
        // Shift makes the move the proposed action where it is offered, so a window that simply
        // accepted the proposal would return MoveAction.
        QDragEnterEvent enter(at, offered, mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(at, offered, mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent dropped(at, offered, mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &dropped);
        QApplication::processEvents();
        // The event carries an action even when it is refused, so the action counts only after an
        // accepted drop.
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    }
    QWidget* control(const QString& name)
    {
        // A scroll area gets its drag events through the viewport, so the box itself would be the
        // wrong target.
        if (name == "result box")
            return form->Memo1->viewport();
        if (name == "fragment box")
            return form->XPEdit1;
        return form.get();
    }

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void aDroppedFileOpensLikeTheOpenCommand()
    {
        const QRect layoutBefore = form->Memo1->geometry();
        // Two files in one drop: the first is opened and the second left alone, or the pick below
        // would find second.ru as well.
        const std::unique_ptr<QMimeData> mime(files({QUrl::fromLocalFile(q(dir->write("a.txt", "first.ru\n"))),
                                                     QUrl::fromLocalFile(q(dir->write("b.txt", "second.ru\n")))}));
        QVERIFY(drop(mime.get()));
        // The file ends its line with a bare LF; the pick gives it back with CR LF.
        QCOMPARE(pick(".ru"), "first.ru\r\n"s);
        QCOMPARE(form->Memo1->geometry(), layoutBefore);
    }

    void aDroppedFileThatCannotBeOpenedShowsTheOpenError()
    {
        const std::unique_ptr<QMimeData> good(files({QUrl::fromLocalFile(q(dir->write("a.txt", "kept.ru\n")))}));
        QVERIFY(drop(good.get()));
        const QString missing = q(dir->file("missing.txt"));
        const std::unique_ptr<QMimeData> bad(files({QUrl::fromLocalFile(missing)}));
        // Has to be in place before the drop: a modal box opened during it would wait for an
        // answer that nobody gives.
        MessageBoxWatcher boxes;
        QVERIFY(drop(bad.get()));
        QTRY_COMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, "Cannot open file " + shown(missing) + ".");
        // A failed open leaves the earlier list loaded and searchable.
        QCOMPARE(pick(".ru"), "kept.ru\r\n"s);
    }

    // A list dropped on a box opens as on the rest of the window, and is
    // never taken as a move, which lets a file manager delete it.
    void aFileDroppedAnywhereOpensAsACopy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<Qt::DropActions>("offered");
        QTest::addColumn<Qt::DropAction>("taken");
        const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QTest::newRow("window") << "window" << all << Qt::CopyAction;
        QTest::newRow("result box") << "result box" << all << Qt::CopyAction;
        QTest::newRow("fragment box") << "fragment box" << all << Qt::CopyAction;
        // Without a copy on offer the link is taken, which leaves the source file in place just as
        // well.
        QTest::newRow("result box, link offered")
            << "result box" << (Qt::MoveAction | Qt::LinkAction) << Qt::LinkAction;
        // The cast keeps the value's type equal to the column's; a bare MoveAction is a
        // DropAction, and Qt Test rejects a mismatched type. With only a move on offer the drop is
        // refused.
        QTest::newRow("fragment box, only a move offered")
            << "fragment box" << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
    }
    void aFileDroppedAnywhereOpensAsACopy()
    {
        QFETCH(QString, target);
        QFETCH(Qt::DropActions, offered);
        QFETCH(Qt::DropAction, taken);
        // Both boxes start with known text, so an address inserted as text, or a result wiped by
        // the open, would show.
        form->XPEdit1->setText(QStringLiteral(".ru"));
        form->Memo1->SetBytes("kept\r\n");
        // File managers offer the address as text too.
        const QUrl list = QUrl::fromLocalFile(q(dir->write("list.txt", "a.ru\nb.com\n")));
        const std::unique_ptr<QMimeData> mime(files({list}));
        mime->setText(list.toString());

        QCOMPARE(dropOn(control(target), mime.get(), offered), taken);
        QCOMPARE(form->XPEdit1->text(), QStringLiteral(".ru"));
        QCOMPARE(std::string(form->Memo1->Bytes().view()), "kept\r\n"s);
        // The list has two lines, so two items mean it was opened, and none that the refused drop
        // left the window without a list.
        QCOMPARE(form->ComboBox1->Items().size(), taken == Qt::IgnoreAction ? 0u : 2u);
    }

    void textDraggedIntoABoxIsInserted_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("result box") << "result box";
        QTest::newRow("fragment box") << "fragment box";
    }
    // The counterpart to the file drop: data with text and no address belongs to the box under the
    // pointer and must not open a list.
    void textDraggedIntoABoxIsInserted()
    {
        QFETCH(QString, target);
        const std::unique_ptr<QMimeData> mime(new QMimeData);
        mime->setText(QStringLiteral("@mail.ru"));
        QCOMPARE(dropOn(control(target), mime.get(), Qt::CopyAction), Qt::CopyAction);
        if (target == "result box")
            QCOMPARE(std::string(form->Memo1->Bytes().view()), "@mail.ru"s);
        else
            QCOMPARE(form->XPEdit1->text(), QStringLiteral("@mail.ru"));
        QVERIFY(form->ComboBox1->Items().empty());
    }

    void anythingButALocalFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain text") << "text";
        QTest::newRow("web address") << "web";
        QTest::newRow("no items") << "empty";
    }
    void anythingButALocalFileIsRefused()
    {
        QFETCH(QString, kind);
        const std::unique_ptr<QMimeData> mime(new QMimeData);
        // The text is the path of a file that exists on many systems, yet without a file address
        // it must not be opened.
        if (kind == "text")
            mime->setText(QStringLiteral("/etc/passwd"));
        else if (kind == "web")
            mime->setUrls({QUrl(QStringLiteral("https://velquor.example/list.txt"))});
        QVERIFY(!drop(mime.get()));
        QVERIFY(form->ComboBox1->Items().empty());
    }

    // The first column holds object names, by which findChild looks up the controls.
    void everyControlHasAnAccessibleName_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("open") << "XPButton1" << "Открыть текстовый файл";
        QTest::newRow("pick") << "XPButton2" << "Выбрать из файла строки содержащие фрагмент текста";
        QTest::newRow("save") << "XPButton3" << "Сохранить результат в текстовый файл";
        QTest::newRow("site") << "XPButton4" << "Посетить сайт разработчика";
        QTest::newRow("exit") << "XPButton5" << "Выход из этой замечательной программы";
        QTest::newRow("fragment box") << "XPEdit1" << "Фрагмент для поиска";
        QTest::newRow("result box") << "Memo1" << "Результат поиска";
        QTest::newRow("fragment prompt") << "Label1" << "Введите фрагмент для поиска:";
        // clang-format on
    }
    void everyControlHasAnAccessibleName()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        // A name without a matching control gives a null interface, which the next check reports.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    void qtsOwnTextsSpeakRussianOnARussianDesktop()
    {
        QVERIFY(Application()->loadQtTranslations(QLocale(QLocale::Russian, QLocale::Russia)));
        // Built after the translation is loaded, because a standard button takes its text when it
        // is created.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    }

    void theQuestionBeforeReplacingAFileSpeaksRussianOnARussianDesktop()
    {
        QVERIFY(Application()->loadQtTranslations(QLocale(QLocale::Russian, QLocale::Russia)));
        const std::string existing = dir->write("result.txt", "earlier");
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        boxes.answer = QMessageBox::No;
        // Answering No to the question brings the file dialog back, and the second entry cancels
        // it. The click therefore returns with one question asked and nothing saved.
        dialogs.answers = {q(existing), std::nullopt};
        QTest::mouseClick(form->XPButton3, Qt::LeftButton);
        QCOMPARE(boxes.shown, 1);
        // The question gives the bare file name without its folder.
        QCOMPARE(boxes.text, QStringLiteral("result.txt уже существует.\nЗаменить его?"));
        QCOMPARE(TempDir::read(existing), "earlier"s);
    }
};

VELQUOR_GUI_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
