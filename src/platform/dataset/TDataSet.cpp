/*
 * Implements a navigable, editable dataset on top of a cursor view and its shared record store.
 * Open installs a view (new, loaded from a file, or cloned from another dataset's store), builds
 * one field object per field and moves to the first record. Navigation moves the view's row and
 * keeps the Bof/Eof flags. Editing collects values in FBuffer, and Post writes them to the store,
 * whose changes reposition every view that shares it. While a filter pass runs, FFilterSlot names
 * the record under test; reads see that record and cursor movement is refused.
 */
#include "platform/dataset/TDataSet.h"

#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TCursorView.h"
#include "platform/dataset/TDataSetFile.h"

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() = default;

void TDataSet::CreateDataSet()
{
    // Opening replaces the view, which must not happen from a filter handler while the old view's
    // pass is still running.
    CheckNotFiltering();
    Open(std::make_unique<TCursorView>(std::make_shared<TRecordStore>(FFieldDefs)));
}

void TDataSet::LoadFromFile(const QString& fileName)
{
    CheckNotFiltering();
    Open(std::make_unique<TCursorView>(ReadDataSetFile(fileName)));
}

void TDataSet::SaveToFile(const QString& fileName) const
{
    CheckActive();
    WriteDataSetFile(FView->Store(), fileName);
}

void TDataSet::CloneCursor(const TDataSet& source)
{
    source.CheckActive();
    CheckNotFiltering();
    Open(std::make_unique<TCursorView>(source.FView->SharedStore()));
}

void TDataSet::Open(std::unique_ptr<TCursorView> view)
{
    // The editing state is dropped before the old view is released, so a pending edit is discarded
    // rather than posted.
    FState = TDataSetState::dsInactive;
    FBuffer.clear();
    FEditSlot.reset();
    FFields.clear();
    FView = std::move(view);
    // The definitions are taken from the store, so a loaded file's definitions replace any set
    // before opening.
    FFieldDefs = FView->Store().FieldDefs();
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        FFields.push_back(std::make_unique<TField>(*this, FView->Store(), i, FFilterSlot));
    FState = TDataSetState::dsBrowse;
    First();
}

void TDataSet::AddIndex(const QString& name, const QString& fieldName, TIndexOptions options)
{
    CheckActive();
    FView->AddIndex({name, fieldName, options});
}

QString TDataSet::IndexName() const
{
    return FView && FView->ActiveIndex() ? FView->ActiveIndex()->Def().Name : QString();
}

void TDataSet::SetIndexName(const QString& name)
{
    CheckNavigable();
    FView->SetActiveIndex(name);
    // Bof and Eof are both set only when the new order has no rows.
    FBof = FEof = FView->Count() == 0;
}

TField& TDataSet::FieldByName(QStringView fieldName)
{
    return *FFields[static_cast<std::size_t>(FieldIndex(fieldName))];
}

int TDataSet::FieldIndex(QStringView fieldName) const
{
    const int index = Active() ? ActiveDefs().IndexOf(fieldName) : -1;
    if (index < 0)
        throw EDataSetError(QStringLiteral("Field '%1' not found").arg(fieldName));
    return index;
}

void TDataSet::First()
{
    CheckNavigable();
    MoveTo(0);
    FBof = true;
}

void TDataSet::Last()
{
    CheckNavigable();
    MoveTo(static_cast<std::ptrdiff_t>(FView->Count()) - 1);
    FEof = true;
}

void TDataSet::Next()
{
    CheckNavigable();
    if (FView->Row() + 1 < static_cast<std::ptrdiff_t>(FView->Count()))
        MoveTo(FView->Row() + 1);
    else
        FEof = true;
}

void TDataSet::Prior()
{
    CheckNavigable();
    if (FView->Row() > 0)
        MoveTo(FView->Row() - 1);
    else
        FBof = true;
}

void TDataSet::MoveTo(std::ptrdiff_t row)
{
    const bool empty = FView->Count() == 0;
    // An empty view always gets row -1 with both flags set; any other move clears both flags.
    FView->SetRow(empty ? -1 : row);
    FBof = FEof = empty;
}

int TDataSet::RecNo() const
{
    if (!Active() || FState == TDataSetState::dsInsert)
        return 0;
    return static_cast<int>(FView->Row() + 1);
}

void TDataSet::SetRecNo(int recNo)
{
    CheckNavigable();
    // With three records, recNo 0 or 4 raises, while recNo 3 moves to row 2.
    if (recNo < 1 || recNo > RecordCount())
        throw EDataSetError(
            QStringLiteral("Record number %1 is outside 1..%2").arg(recNo).arg(RecordCount()));
    MoveTo(recNo - 1);
}

int TDataSet::RecordCount() const
{
    return Active() ? static_cast<int>(FView->Count()) : 0;
}

bool TDataSet::FindKey(const QVariant& key)
{
    CheckNavigable();
    const TDataSetIndex* index = FView->ActiveIndex();
    if (!index)
        throw EDataSetError(QStringLiteral("FindKey needs an active index"));
    // The key is converted to the type of the index's field before the search.
    const std::size_t row = FView->FindKey(FieldValue::FromVariant(key, ActiveDefs()[index->Field()]));
    if (row == FView->Count())
        return false;
    MoveTo(static_cast<std::ptrdiff_t>(row));
    return true;
}

bool TDataSet::Locate(QStringView fieldName, const QVariant& value)
{
    CheckNavigable();
    const int field = FieldIndex(fieldName);
    const std::size_t row = FView->Locate(field, FieldValue::FromVariant(value, ActiveDefs()[field]));
    if (row == FView->Count())
        return false;
    MoveTo(static_cast<std::ptrdiff_t>(row));
    return true;
}

void TDataSet::Append()
{
    StartEditing(TDataSetState::dsInsert);
    // The flag is set after StartEditing, because its implicit Post of an earlier insert must
    // still read the old flag.
    FAppending = true;
}

void TDataSet::Insert()
{
    StartEditing(TDataSetState::dsInsert);
    FAppending = false;
}

void TDataSet::Edit()
{
    // Calling Edit while already editing or inserting keeps the pending values.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    CheckNavigable();
    const std::optional<quint32> slot = FView->CurrentSlot();
    if (!slot)
        throw EDataSetError(QStringLiteral("There is no record to edit"));
    StartEditing(TDataSetState::dsEdit);
    // The buffer starts as a copy of the record. The record is watched so Post can tell whether
    // another cursor deleted it in the meantime.
    FBuffer = FView->Store().RecordValues(*slot);
    FEditSlot = slot;
    FView->Watch(slot);
}

void TDataSet::StartEditing(TDataSetState state)
{
    // Entering edit or insert first posts any pending edit; the buffer then starts with every
    // field null.
    CheckNavigable();
    FBuffer.assign(static_cast<std::size_t>(ActiveDefs().Count()), TFieldValue());
    FState = state;
}

void TDataSet::Post()
{
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("The dataset is not being edited"));
    const TFieldDefs& defs = ActiveDefs();
    for (int i = 0; i < defs.Count(); ++i)
        if (defs[i].Required && defs[i].DataType != TFieldType::ftAutoInc &&
            std::holds_alternative<std::monostate>(FBuffer[static_cast<std::size_t>(i)]))
            throw EDataSetError(QStringLiteral("Field '%1' must have a value").arg(defs[i].Name));
    TRecordStore& store = FView->Store();
    quint32 slot;
    std::ptrdiff_t hint = FView->Row();
    if (FState == TDataSetState::dsEdit) {
        if (FView->WatchedRecordDeleted())
            throw EDataSetError(QStringLiteral("The record being edited has been deleted"));
        slot = *FEditSlot;
        store.UpdateRecord(slot, FBuffer);
    } else {
        const std::optional<quint32> current = FView->CurrentSlot();
        // A new record goes to the end of the natural order when appending, when the view is
        // empty, or when an index orders the rows. Otherwise it goes to the current record's
        // position in the natural order.
        const bool atEnd = FAppending || !current || FView->ActiveIndex();
        const std::size_t orderPos = atEnd ? store.Order().size() : FView->OrderPosOf(*current);
        slot = store.InsertRecord(FBuffer, orderPos);
        // Without an index or filter, the order position is also the likely row, so it serves as
        // the hint for RowOf.
        hint = static_cast<std::ptrdiff_t>(orderPos);
    }
    FinishEditing();
    // The cursor follows the posted record to wherever it now sits, and AfterPost runs only after
    // that.
    MoveTo(static_cast<std::ptrdiff_t>(FView->RowOf(slot, hint)));
    if (FAfterPost)
        FAfterPost(*this);
}

void TDataSet::Cancel()
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        FinishEditing();
}

void TDataSet::FinishEditing()
{
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
    FEditSlot.reset();
    FView->Watch(std::nullopt);
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting an unposted insert only discards it.
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    CheckNotFiltering();
    const std::optional<quint32> slot = FView->CurrentSlot();
    if (!slot)
        throw EDataSetError(QStringLiteral("Cannot delete from an empty dataset"));
    // A pending edit is discarded, not posted, before the record is deleted.
    Cancel();
    FView->Store().DeleteRecord(*slot);
    // The view already moved its row while handling the delete; MoveTo only refreshes Bof and Eof,
    // or sets row -1 when the view is now empty.
    MoveTo(FView->Row());
    if (FAfterDelete)
        FAfterDelete(*this);
}

void TDataSet::EmptyDataSet()
{
    CheckActive();
    CheckNotFiltering();
    Cancel();
    TRecordStore& store = FView->Store();
    while (!store.Order().empty())
        store.DeleteRecord(store.Order().back());
    MoveTo(-1);
}

bool TDataSet::Filtered() const
{
    return FView && FView->Filtered();
}

void TDataSet::SetFiltered(bool filtered)
{
    CheckNavigable();
    if (filtered == FView->Filtered())
        return;
    if (!filtered) {
        FView->ClearFilter();
    } else if (!FOnFilterRecord) {
        // Without a handler every record passes, and Filtered() still reports true.
        FView->ApplyFilter([](quint32) { return true; });
    } else {
        // The guard resets FFilterSlot to -1 even when the handler throws, so reads go back to the
        // current record and movement is allowed again.
        struct TPassGuard
        {
            qint64& Slot;
            ~TPassGuard() { Slot = -1; }
        } guard{FFilterSlot};
        FView->ApplyFilter([this](quint32 slot) {
            // Set before each handler call so that reads during the call see the record under
            // test.
            FFilterSlot = slot;
            bool accept = true;
            FOnFilterRecord(*this, accept);
            return accept;
        });
    }
    First();
}

TFieldValue TDataSet::ReadValue(int field) const
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return FBuffer[static_cast<std::size_t>(field)];
    const std::optional<quint32> slot = ReadSlot();
    // Outside editing, reads come from the record under filter test if there is one, otherwise
    // from the current record; an empty view reads null.
    return slot ? FView->Store().Column(field).Value(*slot) : TFieldValue();
}

QStringView TDataSet::ReadStringView(int field) const
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
        const auto* text = std::get_if<QString>(&FBuffer[static_cast<std::size_t>(field)]);
        // The view points into FBuffer, which the next write to this field or the end of editing
        // replaces.
        return text ? QStringView(*text) : QStringView();
    }
    const std::optional<quint32> slot = ReadSlot();
    return slot ? FView->Store().Column(field).String(*slot) : QStringView();
}

std::optional<quint32> TDataSet::ReadSlot() const
{
    return FFilterSlot >= 0 ? std::optional<quint32>(static_cast<quint32>(FFilterSlot))
                            : FView->CurrentSlot();
}

void TDataSet::WriteValue(int field, TFieldValue value)
{
    const TFieldDef& def = ActiveDefs()[field];
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("Field '%1' can only be written while editing").arg(def.Name));
    if (def.DataType == TFieldType::ftAutoInc)
        throw EDataSetError(QStringLiteral("Field '%1' is filled by the dataset").arg(def.Name));
    const auto* text = std::get_if<QString>(&value);
    // Size 0 means no limit. With Size 10, a 12-character text raises and nothing is written.
    if (text && def.Size > 0 && text->size() > def.Size)
        throw EDataSetError(QStringLiteral("A text of %1 characters does not fit field '%2' of size %3")
                                .arg(text->size())
                                .arg(def.Name)
                                .arg(def.Size));
    FBuffer[static_cast<std::size_t>(field)] = std::move(value);
}

const TFieldDefs& TDataSet::ActiveDefs() const
{
    return FView->Store().FieldDefs();
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDataSetError(QStringLiteral("The dataset is not active"));
}

void TDataSet::CheckNotFiltering() const
{
    if (FFilterSlot >= 0)
        throw EDataSetError(QStringLiteral("The cursor cannot move while its filter is being applied"));
}

// Every operation that moves the cursor passes here; it posts a pending edit first.
void TDataSet::CheckNavigable()
{
    CheckActive();
    CheckNotFiltering();
    // If this Post raises, the caller's move does not happen and the edit stays pending.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Post();
}
