/*
 * Adds the record first, because its key entries need the record number, and then one entry per
 * key, backing out when a key refuses.
 */
#include "catalog/records/record_store.h"

#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"

bool CatalogRecordStore(DbTable* table, const CatalogTableDefinition& definition,
                        std::span<std::uint8_t> record, RecordNumber& number) {
    for (int i = 0; i < 4; ++i) record[i] = 0;
    number = 0;
    RecordAdd(table, number, record);
    if (!DbStatus.ok) return false;
    for (KeyNumber k = 1; k <= definition.keyCount; ++k) {
        KeyAdd(table, k, number,
               KeyString(definition.keyBuilder(record.data(), static_cast<uint16_t>(k))));
        if (DbStatus.ok) continue;
        // The deletes below may set DbStatus themselves, so the refusal is kept aside and put
        // back. If key 3 refuses, entries 1 and 2 are deleted.
        DbStatusRecord refusal = DbStatus;
        for (KeyNumber j = 1; j < k; ++j)
            KeyDelete(table, j, number,
                      KeyString(definition.keyBuilder(record.data(), static_cast<uint16_t>(j))));
        RecordDelete(table, number);
        DbStatus = refusal;
        number = 0;
        return false;
    }
    return true;
}
