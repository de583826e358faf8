/*
 * Opens the cancelled flight plans report form when the screen prints.
 */
#include "reports/reports_room.h"

#include "reports/frm_rel_voo_can.h"

void TReportsRoom::ImprimeRelatorio() {
    CriaRelVooCan();
}
