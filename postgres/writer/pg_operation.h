// The upsertPostgre operations and what each one is. The document saves an
// operation as its number (0..9), so the numbers stay as they are.
#pragma once

namespace pgwriter {

enum class PgOperation {
    CopyInsert = 0,       // COPY in text form
    BinaryCopyInsert = 1, // COPY in binary form
    Insert = 2,
    TextInsert = 3,
    Update = 4,
    TextUpdate = 5,
    Upsert = 6,
    TextUpsert = 7,
    Delete = 8,
    TextDelete = 9,
};

enum class Family { Insert, Update, Upsert, Delete, None };

// How the rows reach the server: COPY, prepared statements with the values
// as parameters, or statement texts with the values written in.
enum class PgForm { Copy, BinaryCopy, Parameters, Text };

// Whether a saved number names an operation.
constexpr bool isPgOperation(int saved)
{
    return saved >= 0 && saved <= 9;
}

// The operation of a saved number; only for numbers isPgOperation accepts.
constexpr PgOperation pgOperation(int saved)
{
    return static_cast<PgOperation>(saved);
}

constexpr Family familyOf(PgOperation operation)
{
    switch (operation) {
    case PgOperation::CopyInsert:
    case PgOperation::BinaryCopyInsert:
    case PgOperation::Insert:
    case PgOperation::TextInsert:
        return Family::Insert;
    case PgOperation::Update:
    case PgOperation::TextUpdate:
        return Family::Update;
    case PgOperation::Upsert:
    case PgOperation::TextUpsert:
        return Family::Upsert;
    case PgOperation::Delete:
    case PgOperation::TextDelete:
        return Family::Delete;
    }
    return Family::None;
}

// Family of a saved number; None outside the operations.
constexpr Family familyOf(int saved)
{
    return isPgOperation(saved) ? familyOf(pgOperation(saved)) : Family::None;
}

constexpr PgForm formOf(PgOperation operation)
{
    switch (operation) {
    case PgOperation::CopyInsert:
        return PgForm::Copy;
    case PgOperation::BinaryCopyInsert:
        return PgForm::BinaryCopy;
    case PgOperation::Insert:
    case PgOperation::Update:
    case PgOperation::Upsert:
    case PgOperation::Delete:
        return PgForm::Parameters;
    case PgOperation::TextInsert:
    case PgOperation::TextUpdate:
    case PgOperation::TextUpsert:
    case PgOperation::TextDelete:
        break;
    }
    return PgForm::Text;
}

// Whether a saved number is an operation sent as statement texts.
constexpr bool isTextOperation(int saved)
{
    return isPgOperation(saved) && formOf(pgOperation(saved)) == PgForm::Text;
}

// Update, upsert and delete find their rows by the key columns.
constexpr bool needsKeys(PgOperation operation)
{
    return familyOf(operation) != Family::Insert;
}

// Every family but delete writes data columns.
constexpr bool writesDataColumns(PgOperation operation)
{
    return familyOf(operation) != Family::Delete;
}

} // namespace pgwriter
