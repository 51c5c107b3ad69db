/*
 * Reports a duplicate or failed table change with a beep and a box, and stays silent for other
 * outcomes.
 */
#include "catalog/windows/change_notice.h"

#include "catalog/windows/catalog_messages.h"

void ChangeNoticeShow(ChangeOutcome outcome, ChangedTable table) {
    if (outcome == ChangeOutcome::duplicate) {
        ErrorBeep();
        InformationShow({"Information already exists!"});
    } else if (outcome == ChangeOutcome::failed) {
        // Only this message depends on the table.
        ErrorBeep();
        ErrorShow({table == ChangedTable::songs ? "Unable to update database!"
                                                : "Unable to update Album database!"});
    }
}
