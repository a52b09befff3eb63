// Pictures of the form for review: every page for every kind that changes it, and the
// form during a run, written as PNG files into the build tree (screenshots/dialog/).
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>

#include <set>

#include "dialog_support.h"
#include "mzexport/core/exportkinds.h"

using namespace dialogtest;
using K = TAllowedExport;

namespace {

const fs::path ShotDir = fs::path(MZ_BINARY_DIR) / "screenshots" / "dialog";

// Writes the form as it looks now; returns the picture.
QImage Shoot(TfrmExport& F, const std::string& Name) {
    QApplication::processEvents();
    QImage image = F.grab().toImage();
    fs::create_directories(ShotDir);
    EXPECT_TRUE(image.save(QString::fromStdString((ShotDir / (Name + ".png")).string()), "PNG")) << Name;
    return image;
}

// The number of different colours: a picture with text and controls has many.
std::size_t Colours(const QImage& Image) {
    std::set<QRgb> seen;
    for (int y = 0; y < Image.height(); y += 2)
        for (int x = 0; x < Image.width(); x += 2) seen.insert(Image.pixel(x, y));
    return seen.size();
}

const char* PageName(const TfrmExport& F, const QWidget* Page) {
    const std::pair<const QWidget*, const char*> names[] = {
        {F.tsExportType, "exporttype"},     {F.tsFields, "fields"},         {F.tsFormats, "formats"},
        {F.tsHeaderFooter, "headerfooter"}, {F.tsCaptions, "captions"},     {F.tsHTMLOptions, "htmloptions"},
        {F.tsExcelOptions, "exceloptions"}, {F.tsSQLOptions, "sqloptions"}, {F.tsRTFOptions, "rtfoptions"},
    };
    for (auto [p, n] : names)
        if (p == Page) return n;
    return "page";
}

using Screenshots = TDialogFixture;

}  // namespace

TEST_F(Screenshots, TheUserInterfaceFontHasRealLetters) {
    QFont font = QApplication::font();
    QFontInfo info(font);
    // A proportional face that has the letters (with no fonts text would be boxes).
    EXPECT_FALSE(info.fixedPitch()) << info.family().toStdString();
    QFontMetrics m(font);
    for (QChar c : QStringLiteral("AaBbXxZz09&"))
        EXPECT_TRUE(m.inFont(c)) << "no glyph for " << QString(c).toStdString() << " in "
                                 << info.family().toStdString();
    EXPECT_GT(m.horizontalAdvance(QStringLiteral("WWWW")), m.horizontalAdvance(QStringLiteral("iiii")));
}

TEST_F(Screenshots, EveryPageOfEveryKind) {
    Dialog.SetAllowedExports(EveryAllowedExport);
    Data->FieldByName("Name")->SetDisplayLabel("Customer");
    Dialog.SetFileName("/home/user/orders.xls");
    Dialog.OnGetExportHeader = [](TMzExport* e, TStrings* lines) {
        if (dynamic_cast<TMzExcelExport*>(e)) lines->Add("Orders of the year");
    };
    std::vector<std::string> written;
    Run([&](TfrmExport& f) {
        f.resize(640, 480);
        // Some choices on the pages, as a user would have made them.
        f.SrcList->item(1)->setSelected(true);
        f.SrcList->item(2)->setSelected(true);
        f.btIncludeClick();
        f.lbUserFormats->addItem(QStringLiteral("Price=#,##0.00"));
        f.lbUserFormats->addItem(QStringLiteral("Born=dd mmm yyyy"));
        for (int k = 0; k < AllowedExportCount; ++k) {
            auto kind = static_cast<K>(k);
            ChooseKind(f, kind);
            const std::string name = FindExportKindByAllowedExport(k)->Name;
            for (int p = 0; p < f.Pages->count(); ++p) {
                if (!f.Pages->isTabVisible(p)) continue;
                QWidget* page = f.Pages->widget(p);
                // The shared pages look the same for every kind but the header and footer:
                // taken once (with Excel), the Export Type page and the options pages per kind.
                bool shared = page == f.tsFields || page == f.tsFormats || page == f.tsCaptions;
                bool memo = page == f.tsHeaderFooter;
                if ((shared && kind != K::aeExcel) || (memo && kind != K::aeExcel && kind != K::aeHTML)) continue;
                f.Pages->setCurrentIndex(p);
                std::string shot = name + "-" + PageName(f, page);
                QImage image = Shoot(f, shot);
                EXPECT_GT(Colours(image), 8u) << shot;
                written.push_back(shot);
            }
            f.Pages->setCurrentWidget(f.tsExportType);
        }
        // During a run: the count and the progress bar.
        ChooseKind(f, K::aeCSV);
        f.SetFileName((Dir / "orders.csv"));
        Dialog.Form()->SetShowFile(true);
        TShellLog shell;
        bool shot = false;
        f.SetEvents({nullptr, nullptr,
                     [&](TMzExport*, int n) {
                         if (n != 2 || shot) return;
                         shot = true;
                         f.lbRecExported->setText(QStringLiteral("2"));
                         f.pbRecExported->setValue(2);
                         Shoot(f, "run");
                         written.push_back("run");
                     },
                     nullptr, nullptr, nullptr, nullptr});
        f.btStartExportClick();
        EXPECT_TRUE(shot);
    });
    for (const auto& w : written) EXPECT_TRUE(fs::exists(ShotDir / (w + ".png"))) << w;
    // 16 Export Type pages, the shared pages, the two memo pages and the options pages
    // (the workbook shows the Excel page too).
    EXPECT_EQ(written.size(), 16u + 3u + 2u + 6u + 1u);
}
