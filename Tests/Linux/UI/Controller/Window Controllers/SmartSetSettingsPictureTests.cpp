// The smart-set editor's picture: a set with a number, a date and a text criterion.

#include "SmartItemParameterView.h"
#include "SmartSetSettingsWindow.h"

#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CMediaAssetSet.h"
#include "CMediaStartUp.h"
#include "CMetadataItem.h"
#include "CMetadataItemInclusionSettings.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CQFMetadataRegistry.h"
#include "SPictureTest.h"
#include "SSmartSetFixture.h"
#include "SUIFixtures.h"

#include <QDateTimeEdit>

#include <memory>

namespace {

// A criterion of an item of the kind, made as the editor's rows make theirs.
CDictionaryX sCriterionOfKind(UInt32 valueKind, const CString& value)
{
    // Without an item of that kind the result is an empty dictionary. The check for three rows
    // then has to catch it.
    const CMetadataItem* item = sSmartSetItemOfKind(valueKind);
    if (item == nullptr)
        return CDictionaryX();
    std::unique_ptr<CMetadataItemValueCompareInfo> compareInfo(item->newValueCompareInfo(CDictionaryX()));
    if (valueKind == CMetadataItemValueCompareInfo::kValueKindDate)
        compareInfo->setOperationAndValueFromFloat64(3, 600000000.0);
    else if (valueKind == CMetadataItemValueCompareInfo::kValueKindNumber)
        compareInfo->setOperationAndValueFromString(2, value);
    else
        compareInfo->setOperationAndValue(2, value);
    return compareInfo->getCompareInfoDictionary();
}

} // namespace

TEST(SmartSetSettingsPictureTests, TheEditorWithANumberADateAndATextRow)
{
    CMediaStartUp::run();
    SInstalledColorRegistry colors;
    SPictureTest picture("smart-set editor");
    // The order in which the criteria are added is the order of the rows: number 0, date 1, text
    // 2. The casts further down rely on it.
    CArrayX infos;
    infos += sCriterionOfKind(CMetadataItemValueCompareInfo::kValueKindNumber, CString("48000"));
    infos += sCriterionOfKind(CMetadataItemValueCompareInfo::kValueKindDate, CString());
    infos += sCriterionOfKind(CMetadataItemValueCompareInfo::kValueKindText, CString("door"));
    CMediaAssetSet set(nullptr, true, CDictionaryX());
    set.setName(CString("Recent doors"));
    std::unique_ptr<CMetadataItemInclusionSettings> settings(
            CMetadataItemInclusionSettings::create(CMetadataRegistry::kMatchModeAll, infos));
    set.setSmartSettings(*settings);

    SmartSetSettingsWindow window;
    window.setupWithMediaAssetSet(&set);
    window.show();
    const auto& rows = window.getParameterViewListView()->getParameterViewsArray();
    // Stops the test here if a row is missing, since rows[1] and rows[2] are used without a
    // further check.
    ASSERT_EQ(rows.size(), 3U);
    picture.render(window, "editor");

    // The list keeps 12 free on either side, hence the 24 taken off the width. It is four rows
    // high although three are filled.
    SPictureTest::expectNamedAt(window, "parameterViewListView",
                                QRect(12, 80, window.width() - 24, 4 * ParameterViewListView::kRowHeight));
    // The button ends at width - 112 + 100, so 12 from the right edge, and at height - 39 + 30, so
    // 9 from the bottom.
    SPictureTest::expectNamedAt(window, "okButton", QRect(window.width() - 112, window.height() - 39, 100, 30));
    auto* date = static_cast<SmartItemParameterView*>(rows[1]);
    EXPECT_TRUE(date->getValueDatePicker()->isVisibleTo(date));
    // Places are compared in window coordinates, so the row's own origin is added to each offset
    // within the row.
    QPoint origin = date->mapTo(&window, QPoint(0, 0));
    int height = date->getContentBounds().height();
    EXPECT_EQ(date->findChild<QWidget*>("metadataPopUpButton")->mapTo(&window, QPoint(0, 0)), origin + QPoint(2, 0));
    EXPECT_EQ(date->findChild<QWidget*>("operationPopUpButton")->mapTo(&window, QPoint(0, 0)),
              origin + QPoint(384, 0));
    EXPECT_EQ(date->findChild<QWidget*>("valueDatePicker")->mapTo(&window, QPoint(0, 0)),
              origin + QPoint(524, (height - 20) / 2));
    // The text field is 19 high where the date picker is 20. In a row 22 high both start at 1, as
    // (22 - 19) / 2 rounds down.
    auto* text = static_cast<SmartItemParameterView*>(rows[2]);
    EXPECT_EQ(text->findChild<QWidget*>("valueTextField")->mapTo(&window, QPoint(0, 0)),
              text->mapTo(&window, QPoint(0, 0)) + QPoint(524, (height - 19) / 2));
}
