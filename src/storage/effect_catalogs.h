#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/effects.h"
#include "model/layer_ids.h"

namespace tsw {

// Folder (inside the program's folder) and group names of each kind.
struct EffectCatalogFormat {
  std::string_view folder;       // "Glows", "Scanlines", "Highlights"
  std::string_view effectGroup;  // holds "Version"
  std::string_view dataGroup;    // holds "Name", "ImageFile" (and "StepX", "StepY")
};
const EffectCatalogFormat& CatalogFormat(EffectKind kind);

// Where a catalog's definitions are: the folders beside the program, then
// the user's own (the same layout; empty for none). The user's entries come
// after the shipped ones in every choice list, so a project's chosen rows
// keep their entries.
struct CatalogFolders {
  std::string program;
  std::string user;
  CatalogFolders(std::string programFolder, std::string userFolder = {})  // NOLINT: a program folder alone
      : program(std::move(programFolder)), user(std::move(userFolder)) {}
  CatalogFolders(const char* programFolder) : program(programFolder) {}  // NOLINT
};

// The "*.ini" files of a folder in the order the catalog reads them: by
// name, letters compared without regard to case, so that every machine lists
// a catalog the same way. Folders are passed over; a missing folder gives none.
std::vector<std::string> ListDefinitionFiles(const std::string& folder);

// Reads one kind's folder. Files that cannot be opened, whose "Version" is
// not exactly "2", whose "Name" is empty, whose image is missing, empty or
// cannot be decoded are skipped without a word. Each entry gets an id from `ids`.
EffectCatalog LoadEffectCatalog(EffectKind kind, const CatalogFolders& folders, LayerIdRegistry& ids);

// Glows, then scanlines, then highlights, from the folders beside the program.
EffectCatalogs LoadEffectCatalogs(const CatalogFolders& folders, LayerIdRegistry& ids = GlobalLayerIds());

// For a program that draws one project and shows no lists: reads a kind's
// folder only as far as the entry at `row` of its choice list (from the last
// file for glows, whose list is reversed), so that no file past it is opened
// and no picture past it decoded. The pictures before it are decoded all the
// same: one that cannot be decoded is no entry and moves the rows after it.
// FindEffectEntry gives for `row`, and for every row before it, what it gives
// on the whole catalog; later rows are not to be looked up. A negative row
// reads nothing.
EffectCatalog LoadEffectCatalogThroughRow(EffectKind kind, const CatalogFolders& folders, int row,
                                          LayerIdRegistry& ids);

// The entries `project` draws: for each enabled effect, its kind read
// through the chosen row; disabled effects get an empty catalog.
EffectCatalogs LoadChosenEffects(const Project& project, const CatalogFolders& folders,
                                 LayerIdRegistry& ids = GlobalLayerIds());

}  // namespace tsw
