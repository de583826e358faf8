/*
 * Defines the package's one state value and binds a reference to each of its members, so both
 * names reach the same storage. ResetUnitState assigns into that object, which keeps the
 * references valid.
 */
#include "module/globals.h"

TUnitState unitState;
TfrmAlteraPlano*& frmAlteraPlano = unitState.frmAlteraPlano;
bool& boStCriado = unitState.boStCriado;
bool& boPrimVez = unitState.boPrimVez;
bool& boActive = unitState.boActive;
std::string& StLocalCriacao = unitState.StLocalCriacao;
TForm*& frmOrig = unitState.frmOrig;
std::string& stNrHrLimPrev = unitState.stNrHrLimPrev;
std::string& stSomaHora = unitState.stSomaHora;
TVALORANT& ValorAnt = unitState.ValorAnt;
double& doQtAnterior = unitState.doQtAnterior;
bool& boCancel = unitState.boCancel;
bool& boMudouEquip = unitState.boMudouEquip;
std::shared_ptr<TVOOTRECHO>& objVooTrecho = unitState.objVooTrecho;

void ResetUnitState() {
    unitState = TUnitState{};
}
