/*
 * Lays out a sheet as a form above a button row and holds the text helpers its subclasses share. A
 * subclass constructor adds its rows first and then calls finishBuilding, which appends the
 * buttons and connects them to the owner. The conversions between QString and CString go through
 * UTF-8 both ways.
 */
#include "MetadataUIHelperEditorWindow.h"

#include "CMediaAssetArray.h"
#include "MetadataUIHelper.h"
#include "StringsTable.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sLocalized(const char* key)
{
    return QString::fromStdString(StringsTable::get("MetadataUIHelper").getString(std::string(key)));
}

} // namespace

MetadataUIHelperEditorWindow::MetadataUIHelperEditorWindow(MetadataUIHelper& owner, const char* titleKey) :
        QFWindow(nullptr, Qt::Dialog), mOwner(owner), mForm(new QFormLayout())
{
    setWindowTitle(sLocalized(titleKey));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(mForm);
}

QLineEdit* MetadataUIHelperEditorWindow::addTextField(const char* name, const char* labelKey)
{
    // Created without a parent: adding it to the form, which already sits in this window's layout,
    // hands it to the window, which deletes it.
    auto* field = new QLineEdit();
    field->setObjectName(QString::fromLatin1(name));
    field->setMinimumWidth(280);
    mForm->addRow(sLocalized(labelKey), field);
    return field;
}

// Call this once, after the last row is added. The static_cast below relies on the constructor
// having installed a QVBoxLayout as the window's layout.
void MetadataUIHelperEditorWindow::finishBuilding()
{
    auto* buttons = new QDialogButtonBox();
    mCancelButton = buttons->addButton(sLocalized("cancelButtonTitle"), QDialogButtonBox::RejectRole);
    mRemoveButton = buttons->addButton(sLocalized("removeButtonTitle"), QDialogButtonBox::DestructiveRole);
    mOKButton = buttons->addButton(sLocalized("okButtonTitle"), QDialogButtonBox::AcceptRole);
    mCancelButton->setObjectName("cancelButton");
    mRemoveButton->setObjectName("removeButton");
    mOKButton->setObjectName("okButton");
    // The default button is the one Enter presses in the dialog.
    mOKButton->setDefault(true);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { mOwner.cancelSheet(this); });
    connect(mRemoveButton, &QPushButton::clicked, this, [this] { mOwner.remove(this); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { mOwner.confirmSheet(this); });
    static_cast<QVBoxLayout*>(layout())->addWidget(buttons);
    awakeFromNib();
}

const CString& MetadataUIHelperEditorWindow::sGetMultipleValuesText()
{
    static const CString sText = StringsTable::getLocalizedString(CString("MetadataUIHelper"), CString("multipleValues"));
    return sText;
}

CString MetadataUIHelperEditorWindow::sTextOrOwn(const QLineEdit& field, const CString& own)
{
    CString text = sCString(field.text());
    // Only the complete multiple-values text stands for "unchanged". A field the user emptied
    // returns an empty text, not the object's own one.
    return text.equals(sGetMultipleValuesText(), 0) ? own : text;
}

void MetadataUIHelperEditorWindow::sSetText(QLineEdit& field, const CString& text)
{
    field.setText(sQString(text));
}

QString MetadataUIHelperEditorWindow::sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

CString MetadataUIHelperEditorWindow::sCString(const QString& text)
{
    return CString(text.toUtf8().constData());
}

void MetadataUIHelperEditorWindow::sPostMediaAssetsUpdated(const Storages& storages)
{
    CMediaAssetArray::sPostMediaAssetsUpdated(CMediaAssetArray(storages), nullptr);
}
