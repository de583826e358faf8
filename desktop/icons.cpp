#include "desktop/icons.h"

#include <QFile>

namespace {
struct ToolFace {
    const char* hint;
    const char* icon;   // freedesktop icon name
    const char* symbol; // without the icon
};
const ToolFace toolFaces[] = {
    {"Excluir Vôo", "edit-delete", "✈"},
    {"Cancelar Classe", "list-remove", "⊗"},
    {"Cancelar Serviço", "edit-clear", "⊠"},
    {"Regerar Serviços do Plano de Vôo", "view-refresh", "⟳"},
    {"Incluir", "list-add", "+"},
    {"Alterar", "document-properties", "✎"},
    {"Excluir", "edit-delete", "−"},
    {"Localizar", "edit-find", "⌕"},
    {"Confirmar", "emblem-default", "✔"},
    {"Cancelar", "process-stop", "✘"},
    {"Verificar", "view-refresh", "↻"},
    {"Imprimir", "document-print", "▤"},
    {"Visualizar", "document-print-preview", "▣"},
    {"Salvar como", "document-save-as", "⇩"},
    {"Editar relatório", "document-edit", "✎"},
    {"Ajuda", "help-browser", "?"},
    {"Fechar", "window-close", "✕"},
    {"Primeiro", "go-first", "⇤"},
    {"Anterior", "go-previous", "◀"},
    {"Próximo", "go-next", "▶"},
    {"Último", "go-last", "⇥"},
    {"Pesquisar", "system-search", "…"},
};

// The exact hint first, then the first command the hint starts with.
const ToolFace* FaceOf(const std::string& hint) {
    for (const ToolFace& face : toolFaces)
        if (hint == face.hint)
            return &face;
    for (const ToolFace& face : toolFaces)
        if (hint.rfind(face.hint, 0) == 0)
            return &face;
    return nullptr;
}

// The theme's icon; a session whose desktop names another theme (or none) without it gets the
// one of the theme the program installs, from its folders.
QIcon ThemeIcon(const QString& name) {
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    QIcon installed;
    for (const char* size : {"16x16", "24x24", "32x32", "48x48"}) {
        const QString file = QString("/usr/share/icons/Adwaita/%1/legacy/%2.png").arg(size, name);
        if (QFile::exists(file))
            installed.addFile(file);
    }
    return installed.isNull() ? icon : installed;
}
} // namespace

QIcon ToolIconFor(const std::string& hint) {
    const ToolFace* face = FaceOf(hint);
    if (!face)
        return {};
    return ThemeIcon(QString::fromLatin1(face->icon));
}

QString ToolSymbolFor(const std::string& hint) {
    const ToolFace* face = FaceOf(hint);
    return face ? QString::fromUtf8(face->symbol) : QString();
}
