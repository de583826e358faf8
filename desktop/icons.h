#pragma once
// The toolbar's pictures: each command a tool button names by its hint ("Confirmar",
// "Excluir Vôo") shows an icon of the desktop's icon theme (Debian's adwaita-icon-theme, which
// the program installs); a command without one, or a system without the theme, shows a symbol.
#include <QIcon>
#include <QString>
#include <string>

// The theme icon of the command a hint names; a null icon when there is none.
QIcon ToolIconFor(const std::string& hint);
// The symbol shown instead when there is no icon; empty when the hint names no command.
QString ToolSymbolFor(const std::string& hint);
