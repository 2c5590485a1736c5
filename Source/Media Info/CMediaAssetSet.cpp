/*
 * Keeps a tree of named asset sets, each holding a list of children and, when smart, its own
 * criteria. A set is linked by setParent, which sets the child's parent pointer and has the parent
 * list the child, so both ends change together. Changes of name, criteria or children are marked
 * through setModified, which climbs to the root. The dictionary constructor and getAsDictionary
 * mirror each other and recurse through the child sets. Deletion runs down the tree, each set
 * cutting its children loose before it deletes them.
 */
#include "CMediaAssetSet.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItemInclusionSettings.h"
#include "CString.h"
#include "CUUID.h"

#include <memory>

namespace {

const CString kUniqueIDKey("uniqueID");
const CString kNameKey("name");
const CString kChildSetsKey("childSets");
const CString kSmartItemSetKey("smartItemSet");

} // namespace

struct CMediaAssetSetInternals {
    CMediaAssetSetInternals(CMediaAssetSet* parent, const CString& uniqueID, const CString& name) :
            mParent(parent), mUniqueID(uniqueID), mName(name) {}

    CMediaAssetSet* mParent;
    std::unique_ptr<CMetadataItemInclusionSettings> mCriteria;
    CString mUniqueID;
    CString mName;
    CMediaAssetSet::Sets mChildren;
};

CMediaAssetSet::CMediaAssetSet(CMediaAssetSet* parent, bool smart, const CDictionaryX& dictionary,
        ResolverProc resolverProc, void* resolverUserData) :
        CMediaAssetCollection(dictionary, false, resolverProc, resolverUserData),
        mInternals(new CMediaAssetSetInternals(nullptr, dictionary.getString(kUniqueIDKey, CString()),
                dictionary.getString(kNameKey, CString())))
{
    // The parent is not linked yet, so this reset stays within the set; after setParent it would
    // clear the flags of the parent and its ancestors as well.
    setModified(false);
    setParent(parent);
    bool modified = !dictionary.containsKey(kUniqueIDKey);
    if (modified)
        mInternals->mUniqueID = CUUID().getString();

    CArrayX children = dictionary.getArray(kChildSetsKey);
    // Each child is built in the left operand of the ||, so it is made even when modified is
    // already true; with the operands swapped, children after the first modified one would be
    // dropped. A child joins this set from its own constructor, which keeps the stored order.
    if (children.getItemType() == CArrayX::kItemTypeDictionary)
        for (UInt32 i = 0; i < children.getCount(); i++)
            modified = (new CMediaAssetSet(this, false, children.getDictionaryAtIndex(i), resolverProc,
                    resolverUserData))->isModified() || modified;

    CDictionaryX criteria = dictionary.getDictionary(kSmartItemSetKey);
    // Stored criteria make the set smart whatever the flag says, which is how children built above
    // with smart false come back as smart sets. With nothing stored, a smart set starts from its
    // own copy of the defaults.
    if (criteria.getCount() > 0)
        mInternals->mCriteria.reset(CMetadataItemInclusionSettings::createFromDictionary(criteria));
    else if (smart)
        mInternals->mCriteria.reset(sGetDefaultMetadataItemInclusionSettings().copy());

    // Read as stored is not modified, though adding the children marked it; a reset would reach the parent.
    CMediaAssetCollection::setModified(false);
    if (modified)
        setModified(true);
}

CMediaAssetSet::CMediaAssetSet(const CMediaAssetSet& other, const CString& name) :
        CMediaAssetCollection(CDictionaryX(), false),
        mInternals(new CMediaAssetSetInternals(nullptr, CUUID().getString(), name))
{
    if (other.mInternals->mCriteria)
        mInternals->mCriteria.reset(other.mInternals->mCriteria->copy());
    // Each child copy is made without a parent and then attached, recursively, so the copied tree
    // has the same names and order but shares no set with the original.
    for (CMediaAssetSet* child : other.mInternals->mChildren)
        (new CMediaAssetSet(*child, child->getName()))->setParent(this);
    assign(other);
}

// The children go with their parent: nothing else holds them.
CMediaAssetSet::~CMediaAssetSet()
{
    // Leaving the parent first takes this set out of its list, so the parent keeps no pointer to a
    // deleted set.
    setParent(nullptr);
    mInternals->mCriteria.reset();
    // The children are moved to a local list and lose their parent pointer before they are
    // deleted. Otherwise each child's destructor would remove itself from the list being walked
    // and mark this half-destroyed set modified.
    Sets children;
    children.addFrom(mInternals->mChildren);
    mInternals->mChildren.removeAll();
    for (CMediaAssetSet* child : children) {
        child->mInternals->mParent = nullptr;
        delete child;
    }
    delete mInternals;
}

CDictionaryX CMediaAssetSet::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaAssetCollection::getAsDictionary(documentContext);
    dictionary.setString(kUniqueIDKey, mInternals->mUniqueID);
    dictionary.setString(kNameKey, mInternals->mName);
    if (mInternals->mChildren.getCount() > 0) {
        CArrayX children = documentContext.createArray();
        for (CMediaAssetSet* child : mInternals->mChildren)
            children += child->getAsDictionary(documentContext);
        dictionary.setArray(kChildSetsKey, children);
    }
    // A regular set writes no criteria, and the absent key is what makes it regular again when
    // read.
    if (mInternals->mCriteria)
        dictionary.setDictionary(kSmartItemSetKey, mInternals->mCriteria->getAsDictionary(documentContext));
    return dictionary;
}

void CMediaAssetSet::setModified(bool modified)
{
    CMediaAssetCollection::setModified(modified);
    if (mInternals->mParent != nullptr)
        mInternals->mParent->setModified(modified);
}

CMediaAssetSet* CMediaAssetSet::getParent() const
{
    return mInternals->mParent;
}

// The new parent must not be this set or one of its descendants, since setModified follows the
// parents upwards until it finds none. Passing the current parent moves the set to the end of its
// children. Both parents are marked modified, but not the moved set itself.
void CMediaAssetSet::setParent(CMediaAssetSet* parent)
{
    CMediaAssetSet* previous = mInternals->mParent;
    if (previous != nullptr) {
        previous->mInternals->mChildren.remove(this);
        previous->setModified(true);
    }
    mInternals->mParent = parent;
    if (parent != nullptr)
        parent->addChildSet(this);
}

UInt32 CMediaAssetSet::getChildCount() const
{
    return mInternals->mChildren.getCount();
}

CMediaAssetSet* CMediaAssetSet::getChildAtIndex(UInt32 index) const
{
    AssertFailUnless(index < mInternals->mChildren.getCount());
    return mInternals->mChildren[index];
}

void CMediaAssetSet::addChildSet(CMediaAssetSet* child)
{
    AssertNotNil(child);
    mInternals->mChildren.add(child);
    setModified(true);
}

void CMediaAssetSet::removeChildSet(CMediaAssetSet* child)
{
    AssertNotNil(child);
    // Deleting the child also unlists it, through setParent(nullptr) in its destructor; a set that
    // is not a direct child is not deleted.
    if (mInternals->mChildren.contains(child))
        delete child;
    setModified(true);
}

CMediaAssetSet* CMediaAssetSet::findChildByName(const CString& name) const
{
    for (CMediaAssetSet* child : mInternals->mChildren)
        if (child->getName() == name)
            return child;
    return nullptr;
}

const CString& CMediaAssetSet::getName() const
{
    return mInternals->mName;
}

void CMediaAssetSet::setName(const CString& name)
{
    mInternals->mName = name;
    setModified(true);
}

const CString& CMediaAssetSet::getUniqueID() const
{
    return mInternals->mUniqueID;
}

CString CMediaAssetSet::getDisplayName(bool withCount, bool countDescendants) const
{
    return sGetDisplayName(mInternals->mName, withCount,
            countDescendants ? getTotalMediaAssetCount() : getMediaAssetCount());
}

bool CMediaAssetSet::isSmartSet() const
{
    return mInternals->mCriteria != nullptr;
}

const CMetadataItemInclusionSettings& CMediaAssetSet::getSmartSettings() const
{
    return mInternals->mCriteria ? *mInternals->mCriteria : sGetDefaultMetadataItemInclusionSettings();
}

// Criteria are what isSmartSet tests, so calling this on a regular set turns it into a smart one.
// Existing criteria are assigned in place, which keeps references from getSmartSettings valid.
void CMediaAssetSet::setSmartSettings(const CMetadataItemInclusionSettings& settings)
{
    if (!mInternals->mCriteria)
        mInternals->mCriteria.reset(settings.copy());
    else
        mInternals->mCriteria->assign(settings);
    setModified(true);
}

void CMediaAssetSet::removeMediaAssetsFromTree(const CMediaAssetArray& mediaAssets)
{
    removeMediaAssets(mediaAssets);
    for (CMediaAssetSet* child : mInternals->mChildren)
        child->removeMediaAssetsFromTree(mediaAssets);
}

// An asset held by several sets counts once for each. With 3 assets here, 2 in a child and 1 in a
// grandchild the result is 6, while getAllMediaAssets, which stops at the direct children, gives
// at most 5.
UInt32 CMediaAssetSet::getTotalMediaAssetCount() const
{
    UInt32 count = getMediaAssetCount();
    for (CMediaAssetSet* child : mInternals->mChildren)
        count += child->getTotalMediaAssetCount();
    return count;
}

CMediaAssetArray CMediaAssetSet::getAllMediaAssets(bool unique, FilterProc filterProc, void* userData) const
{
    CMediaAssetArray assets = getMediaAssets().getAllMatching(filterProc, userData);
    for (CMediaAssetSet* child : mInternals->mChildren)
        assets.addFrom(child->getMediaAssets().getAllMatching(filterProc, userData), unique);
    return assets;
}

CMediaAssetSet* CMediaAssetSet::findSetByPath(const CString& path, const Sets& sets)
{
    TArray<CString> components = sGetPathComponents(path, CString("\\"));
    if (components.getCount() == 0)
        return nullptr;

    CMediaAssetSet* set = nullptr;
    for (CMediaAssetSet* candidate : sets)
        if (candidate->getName() == components[0]) {
            set = candidate;
            break;
        }
    // Each further component must name a direct child of the set found so far; the first miss
    // leaves null, which ends the loop and is the result.
    for (UInt32 i = 1; (set != nullptr) && (i < components.getCount()); i++)
        set = set->findChildByName(components[i]);
    return set;
}
