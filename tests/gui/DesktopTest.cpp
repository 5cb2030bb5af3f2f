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

class DesktopTest : public QObject, WindowFixture {
    Q_OBJECT


    // Drags mime over the window and drops it; true when the window took it.
    bool drop(QMimeData* mime)
    {
        const QPoint at(100, 150);
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        QApplication::processEvents();
        return dropped.isAccepted();
    }
    static QMimeData* files(const QList<QUrl>& urls)
    {
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        return mime;
    }

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void aDroppedFileOpensLikeTheOpenCommand()
    {
        const QRect layoutBefore = form->Memo1->geometry();
        const std::unique_ptr<QMimeData> mime(files({QUrl::fromLocalFile(q(dir->write("a.txt", "first.ru\n"))),
                                                     QUrl::fromLocalFile(q(dir->write("b.txt", "second.ru\n")))}));
        QVERIFY(drop(mime.get()));
        QCOMPARE(pick(".ru"), "first.ru\r\n"s);
        QCOMPARE(form->Memo1->geometry(), layoutBefore);
    }

    void aDroppedFileThatCannotBeOpenedShowsTheOpenError()
    {
        const std::unique_ptr<QMimeData> good(files({QUrl::fromLocalFile(q(dir->write("a.txt", "kept.ru\n")))}));
        QVERIFY(drop(good.get()));
        const QString missing = q(dir->file("missing.txt"));
        const std::unique_ptr<QMimeData> bad(files({QUrl::fromLocalFile(missing)}));
        MessageBoxWatcher boxes;
        QVERIFY(drop(bad.get()));
        QTRY_COMPARE(boxes.shown, 1);
        QCOMPARE(boxes.text, "Cannot open file " + missing + ".");
        QCOMPARE(pick(".ru"), "kept.ru\r\n"s);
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
        if (kind == "text")
            mime->setText(QStringLiteral("/etc/passwd"));
        else if (kind == "web")
            mime->setUrls({QUrl(QStringLiteral("https://velquor.example/list.txt"))});
        QVERIFY(!drop(mime.get()));
        QVERIFY(form->ComboBox1->Items().empty());
    }

    void everyControlHasAnAccessibleName_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("open") << "XPButton1" << "Открыть текстовый файл";
        QTest::newRow("pick") << "XPButton2" << "Выбрать из файла строки содержащие фрагмент текста";
        QTest::newRow("save") << "XPButton3" << "Сохранить результат в текстовый файл";
        QTest::newRow("site") << "XPButton4" << "Посетить сайт разработчика";
        QTest::newRow("exit") << "XPButton5" << "Выход из этой замечательной программы";
        QTest::newRow("fragment box") << "XPEdit1" << "Фрагмент для поиска";
        QTest::newRow("result box") << "Memo1" << "Результат поиска";
        QTest::newRow("fragment prompt") << "Label1" << "Введите фрагмент для поиска:";
    }
    void everyControlHasAnAccessibleName()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    void qtsOwnTextsSpeakRussianOnARussianDesktop()
    {
        QVERIFY(Application()->loadQtTranslations(QLocale(QLocale::Russian, QLocale::Russia)));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    }
};

VELQUOR_GUI_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
