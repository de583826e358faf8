// The plan room: its data sets first (the header's searches list them), then the header.
#include "plan/plan_room.h"

#include "module/frm_altera_plano.h"

void TPlanRoom::Build() {
    frm.CriaConjuntosPlano();
    CriaCabecalho();
}
