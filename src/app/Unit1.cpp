// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include <platform/Application.h>
#include <platform/BusyCursor.h>
#include <platform/FileDialog.h>
#include <platform/FileDrops.h>
#include <platform/LongWork.h>
#include <platform/WindowFont.h>
#include <platform/XPThemeAPI.h>
#include <velquor/ListSession.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>
#include <QUrl>

TForm1* Form1 = nullptr;

const char* const TForm1::DeveloperSite = "https://velquor.example/";

namespace {

void setUpTextFileDialog(TFileDialog* dialog)
{
    dialog->DefaultExt = QStringLiteral("txt");
    dialog->Filter = QStringLiteral("Текстовый файл|*.txt");
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      OpenDialog1(new TOpenDialog(this)), SaveDialog1(new TSaveDialog(this)), XPThemeAPI1(new TXPThemeAPI(this))
{
    setFont(windowFont());
    setupUi(this);
    setFixedSize(352, 338);
    setUpTextFileDialog(OpenDialog1);
    setUpTextFileDialog(SaveDialog1);
    // A mistyped Enter must not destroy a list or an earlier result.
    SaveDialog1->ConfirmOverwrite = true;
    // Labels size themselves to their captions.
    Label1->adjustSize();
    Label2->adjustSize();

    bindClick(XPButton1, &TForm1::XPButton1Click);
    bindClick(XPButton2, &TForm1::XPButton2Click);
    bindClick(XPButton3, &TForm1::XPButton3Click);
    bindClick(XPButton4, &TForm1::XPButton4Click);
    // A code page chosen in the result box's menu holds for this list's next picks.
    connect(Memo1, &TMemo::CodePageChosen, ComboBox1, &TComboBox::SetCodePage);
    // A button captioned as the way out closes the window, as its close box does.
    connect(XPButton5, &QAbstractButton::clicked, this, &QWidget::close);
    // A list dropped on either box opens as on the rest of the window.
    new TFileDrops(this, {XPEdit1, Memo1, Memo1->viewport()},
                   [this](const QString& path) { TApplication::runCommand([&] { openList(path); }); });
    Memo1->setFocus();
}

void TForm1::bindClick(TXPButton* button, void (TForm1::*handler)(QObject*))
{
    connect(button, &QAbstractButton::clicked, this,
            [this, button, handler] { TApplication::runCommand([&] { (this->*handler)(button); }); });
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_ && screen()) {
        centred_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::XPButton1Click(QObject*)
{
    if (!OpenDialog1->Execute())
        return;
    openList(OpenDialog1->FileName);
}

void TForm1::openList(const QString& path)
{
    BusyCursor busy;
    LongWork work(this, Memo1);
    const std::string file = corePath(path);
    velquor::OpenedList opened;
    // A cancelled or failed open keeps the list loaded before.
    work.run([&](velquor::Progress& progress) { opened = velquor::ListSession::open(file, &progress); });
    ComboBox1->session().replace(std::move(opened));
    // The result most often belongs beside its list.
    SaveDialog1->InitialDir = QFileInfo(path).absolutePath();
}

void TForm1::XPButton2Click(QObject*)
{
    BusyCursor busy;
    LongWork work(this, Memo1);
    // The job owns a share of the list it picks from: whatever is opened
    // while it runs, its list lives until it ends.
    const velquor::PickJob job = ComboBox1->session().pick(XPEdit1->text().toStdString());
    // A cancelled pick leaves the box empty, in the list's reading.
    Memo1->SetBytes({}, job.reading());
    velquor::PickedLines picked;
    // One bar for the search and the fill of its result, which in a big
    // result takes the longer.
    constexpr double searchShare = 0.25;
    work.setStage(0, searchShare);
    work.run([&](velquor::Progress& progress) { picked = job.run(&progress); });
    work.setStage(searchShare, 1);
    const auto step = [&](std::size_t done, std::size_t total) {
        work.step(static_cast<double>(done) / static_cast<double>(total));
    };
    Memo1->SetBytes(picked.parts(), picked.reading(), step);
}

void TForm1::XPButton3Click(QObject*)
{
    if (!SaveDialog1->Execute())
        return;
    BusyCursor busy;
    LongWork work(this, Memo1);
    const std::string path = corePath(SaveDialog1->FileName);
    std::size_t size = 0;
    // The writer holds the box's text as it is now, whatever a queued call
    // does to the box meanwhile. A stopped save leaves the old file as it
    // was and nothing beside it.
    const auto write = Memo1->BytesWriter(size);
    work.run([&](velquor::Progress& progress) {
        progress.start(size);
        velquor::ListSession::save(path, write, &progress);
    });
}

void TForm1::XPButton4Click(QObject*)
{
    // The browser runs on its own; a launch that fails is not the user's concern here.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(DeveloperSite)));
}
