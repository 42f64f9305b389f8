// Where the program's resources (layouts, menus, icons, bitmaps, cursors) are found: the
// folder named by QIV_RESOURCES_DIR, else "resources" beside the executable, else the resources
// folder of the source tree the build names beside it (platform/runtime/source_tree.h). Names are
// matched without regard to case.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

class QIcon;
class QPixmap;

namespace gui {

// The resources folder, ending with "/".
std::string resourceDir();
// Overrides the resources folder (tests); an empty text goes back to the search above.
void setResourceDir(std::string folder);

// The path of resources/<subfolder>/<name><ext> for the first extension that exists (the name
// and extension compared without regard to case), or nothing.
std::optional<std::string> findResource(std::string_view subfolder, std::string_view name,
                                        std::initializer_list<std::string_view> extensions);

// A line or field of a layout or menu file without its outer blanks, tabs and carriage return.
std::string_view trimResourceText(std::string_view s);

// The icon resources/icons/<name>.png|.ico|.svg; a null icon when there is none.
QIcon loadIcon(std::string_view name);
// The bitmap resources/bitmaps/<name>.png|.bmp; a null pixmap when there is none.
QPixmap loadBitmap(std::string_view name);

}  // namespace gui
