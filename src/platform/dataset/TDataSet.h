#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringView>
#include <QVariant>

#include "platform/dataset/TDataSetIndex.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDef.h"

class TCursorView;

enum class TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
};

// An in-memory table: typed fields, records, named indexes, a filter and a file of its own.
//
// A dataset becomes active through CreateDataSet (empty, from FieldDefs), LoadFromFile or
// CloneCursor; each of these replaces the records it had and drops its indexes and its filter, but
// keeps its event handlers. A clone is a second cursor over the same records: a change made through
// any cursor is seen at once by all of them, while each keeps its own indexes, active index, filter
// and current record. The records live as long as the last cursor over them.
//
// Rows are the records in the current order (the active index, or the natural order: the order
// of appending and inserting, which is the order of the file), less those the filter rejected;
// RecNo is the 1-based row of the current record, and setting it is O(1).
//
// Editing: Append and Insert start a new record (Append at the end of the natural order, Insert
// before the current record; with an active index the record takes its key's place in the index
// either way), Edit starts changing the current record, Post stores the change and makes the record
// current, Cancel drops it. Moving the cursor while editing posts first. The auto-increment field
// gets the next value of the dataset's counter when a new record is posted; the counter is saved
// with the file, so values of deleted records are not given again. Insert in the middle of the
// natural order costs O(records); use Append for bulk filling.
//
// Filtering: while Filtered is on, only the records that OnFilterRecord accepted are rows. The
// callback runs exactly once per record whenever Filtered is switched on, and at no other time:
// reading rows, moving, changing the index and posting never call it. A record posted while the
// filter is on is a row until the filter is next applied. In the callback, FieldByName reads the
// record under test; the callback must not move this cursor or change any record of this store.
//
// Thread-safety: a dataset and its clones are used on one thread at a time; event handlers and the
// filter callback run on the thread that made the call that raised them.
class TDataSet
{
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
    using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;

    TDataSet();
    ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Structure and files. LoadFromFile raises EDataSetFileError when the file cannot be read and
    // EDataSetCorruptFile when it is not a complete, undamaged dataset file; the dataset then stays
    // as it was. SaveToFile writes all posted records, in natural order, to a temporary file that
    // replaces the target only when complete, so a failed save (raising EDataSetFileError) or a
    // crash leaves the previous file as it was.
    // The definitions CreateDataSet uses; once the dataset is active, a copy of its records' own.
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    void CreateDataSet(); // raises EDataSetError when FieldDefs are not valid
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    void CloneCursor(const TDataSet& source);
    bool Active() const { return FState != TDataSetState::dsInactive; }
    TDataSetState State() const { return FState; }

    // Indexes of this cursor, named without regard to case, each over one field.
    void AddIndex(const QString& name, const QString& fieldName, TIndexOptions options = {});
    QString IndexName() const;
    void SetIndexName(const QString& name); // keeps the current record; empty selects the natural order

    TField& FieldByName(QStringView fieldName); // raises EDataSetError for an unknown field

    // Navigation.
    void First();
    void Last();
    void Next();  // at the last row: Eof becomes true and the cursor stays
    void Prior(); // at the first row: Bof becomes true and the cursor stays
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const;        // 0 when there is no current row, and while inserting
    void SetRecNo(int recNo); // raises EDataSetError outside 1..RecordCount
    int RecordCount() const;
    bool FindKey(const QVariant& key); // first row with this key of the active index; raises without one
    bool Locate(QStringView fieldName, const QVariant& value); // first row whose field equals the value

    // Editing. Post raises EDataSetError when a required field is null or the edited record was
    // deleted through another cursor; Delete raises on an empty dataset, and while inserting it
    // cancels instead.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Deletes every record, those the filter hides included, as all cursors see it. Raises no
    // AfterDelete: the caller tells once what changed.
    void EmptyDataSet();

    bool Filtered() const;
    void SetFiltered(bool filtered); // either way the first row becomes current
    const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent handler) { FOnFilterRecord = std::move(handler); }

    const TDataSetNotifyEvent& AfterPost() const { return FAfterPost; }
    void SetAfterPost(TDataSetNotifyEvent handler) { FAfterPost = std::move(handler); }
    const TDataSetNotifyEvent& AfterDelete() const { return FAfterDelete; }
    void SetAfterDelete(TDataSetNotifyEvent handler) { FAfterDelete = std::move(handler); }

private:
    friend class TField;

    TFieldValue ReadValue(int field) const;
    QStringView ReadStringView(int field) const;
    void WriteValue(int field, TFieldValue value);
    std::optional<quint32> ReadSlot() const;

    void Open(std::unique_ptr<TCursorView> view);
    const TFieldDefs& ActiveDefs() const;
    int FieldIndex(QStringView fieldName) const;
    void CheckActive() const;
    void CheckNotFiltering() const;
    void CheckNavigable();
    void StartEditing(TDataSetState state);
    void FinishEditing();
    void MoveTo(std::ptrdiff_t row);

    TFieldDefs FFieldDefs;
    std::unique_ptr<TCursorView> FView;
    std::vector<std::unique_ptr<TField>> FFields;
    TDataSetState FState = TDataSetState::dsInactive;
    bool FBof = true;
    bool FEof = true;
    std::vector<TFieldValue> FBuffer; // the record being edited or inserted
    std::optional<quint32> FEditSlot; // dsEdit: the record being edited
    bool FAppending = false;          // dsInsert: Append rather than Insert
    qint64 FFilterSlot = -1;          // while a filter pass runs: the record under test
    TFilterRecordEvent FOnFilterRecord;
    TDataSetNotifyEvent FAfterPost;
    TDataSetNotifyEvent FAfterDelete;
};
