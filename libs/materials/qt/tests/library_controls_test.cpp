// The picture property on its own: its value text, the picture it draws
// and the "…" button that takes a picture into its folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QToolButton>

#include "LibraryControls.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

using namespace Matterel;

QApplication* application();

namespace {

QString fs(const std::wstring& p) { return QString::fromStdString(vyplat::toFsPath(p)); }

} // namespace

TEST(MatterelPictureProperty, ShowsItsTextUntilAPictureIsTakenIntoItsFolder)
{
    application();
    const std::wstring dir = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"matprop-");
    ASSERT_FALSE(dir.empty());
    const std::wstring folder = dir + L"/Photo";
    ASSERT_TRUE(vyplat::makeFolderPath(folder));

    PictureProperty property(QStringLiteral("贴图"), folder);
    property.resize(200, 24);
    EXPECT_EQ(property.Value(), QString::fromStdWString(folder));
    EXPECT_TRUE(property.PictureName().empty());

    // A name whose file is missing: the name as text, no picture.
    property.SetPictureName(L"missing.jpg");
    EXPECT_EQ(property.Value(), QStringLiteral("missing.jpg"));
    const QImage text = property.grab().toImage();
    const QRect value = property.ValueRect();
    EXPECT_NE(QColor(text.pixel(value.topLeft())), QColor(Qt::black));

    // Cancel changes nothing.
    property.SetPictureChooser([] { return std::wstring(); });
    QSignalSpy changed(&property, &PictureProperty::pictureChanged);
    EXPECT_FALSE(property.ChoosePicture());
    EXPECT_EQ(property.PictureName(), L"missing.jpg");

    // A blue picture from elsewhere is copied in under its own name, in the
    // format its extension names, and drawn over the cell in a black frame.
    const std::wstring elsewhere = dir + L"/blue.png";
    QImage blue(400, 100, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(fs(elsewhere), "PNG"));
    property.SetPictureChooser([&] { return elsewhere; });
    property.Button()->click();
    EXPECT_EQ(property.PictureName(), L"blue.png");
    EXPECT_EQ(property.Value(), QStringLiteral("blue.png"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("blue.png"));
    const QImage copy(fs(folder + L"/blue.png"));
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(copy.size(), QSize(400, 100));
    const QImage drawn = property.grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(value.center())), QColor(Qt::blue));
    EXPECT_EQ(QColor(drawn.pixel(value.topLeft())), QColor(Qt::black));

    // A file that is no picture writes nothing and keeps the old one.
    const std::wstring bogus = dir + L"/notes.jpg";
    {
        FILE* f = std::fopen(vyplat::toFsPath(bogus).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    property.SetPictureChooser([&] { return bogus; });
    EXPECT_FALSE(property.ChoosePicture());
    EXPECT_EQ(property.PictureName(), L"blue.png");
    EXPECT_NE(vyplat::pathKind(folder + L"/notes.jpg"), vyplat::PathKind::File);
    vyplat::removeFolderTree(dir);
}
