#include "module/globals.h"

TfrmAlteraPlano* frmAlteraPlano = nullptr;
bool boStCriado = false;
bool boPrimVez = true;
bool boActive = false;
std::string StLocalCriacao;
TForm* frmOrig = nullptr;
std::string stNrHrLimPrev;
std::string stSomaHora;
TVALORANT ValorAnt;
double doQtAnterior = 0;
bool boCancel = false;
bool boMudouEquip = false;
std::shared_ptr<TVOOTRECHO> objVooTrecho;
