/*
 * Builds export components from stored descriptions and keeps those descriptions in a registry
 * searched by name, dialog ordinal or file extension. Register checks a kind, gives ownership to
 * FByName and puts a plain pointer at its sorted place in FOrder; the lookups hand out such
 * pointers, and nothing here removes a kind. The free functions at the end pass their calls to one
 * shared registry.
 */
#include "mzexport/core/exportkinds.h"

#include <algorithm>
#include <stdexcept>

#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

TMzExport* TExportKind::Create(TComponent* Owner) const {
    // Held here until configured: a component freed on a failure leaves its owner first.
    std::unique_ptr<TMzExport> e(Construct(Owner));
    Configure(*e);
    return e.release();
}

std::unique_ptr<TMzExport> TExportKind::MakeUnique() const { return std::unique_ptr<TMzExport>(Create(nullptr)); }

void TExportKind::Configure(TMzExport& E) const {
    // A kind without an ExportType leaves the component as its constructor set it up.
    if (!ExportType.empty()) SetPropertyByPath(E, "ExportType", ExportType);
}

std::vector<std::string> TExportKind::Extensions() const {
    std::vector<std::string> all;
    if (!Extension.empty()) all.push_back(Extension);
    all.insert(all.end(), ExtraExtensions.begin(), ExtraExtensions.end());
    return all;
}

bool TExportKind::HasExtension(std::string_view Ext) const {
    // Drops one leading dot, so "csv" and ".csv" compare alike; the stored extension loses its dot
    // below in the same way.
    if (!Ext.empty() && Ext.front() == '.') Ext.remove_prefix(1);
    if (Ext.empty()) return false;
    for (const std::string& e : Extensions())
        if (SameText(std::string_view(e).substr(e.front() == '.' ? 1 : 0), Ext)) return true;
    return false;
}

namespace {

// Edits between two names: insertions, deletions, substitutions and transpositions of
// neighbours (the typing mistakes), each counting one.
std::size_t EditDistance(const std::string& A, const std::string& B) {
    // d[i][j] is the number of edits between the first i characters of A and the first j of B; row
    // 0 and column 0 are pure insertions or deletions.
    const std::size_t n = A.size(), m = B.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            std::size_t cost = A[i - 1] == B[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit on top of the prefixes before them: for "xsl"
            // and "xls", d[3][3] drops from 2 to d[1][1] + 1 = 1. The bounds on i and j keep the
            // indexes from going below zero.
            if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// Kinds the dialog offers come first, by ordinal; the others follow by name.
bool InOrder(const TExportKind* A, const TExportKind* B) {
    bool offeredA = A->AllowedExport >= 0, offeredB = B->AllowedExport >= 0;
    if (offeredA != offeredB) return offeredA;
    // No ties arise between registered kinds, since Register refuses a second use of an ordinal or
    // a name.
    if (offeredA) return A->AllowedExport < B->AllowedExport;
    return A->Name < B->Name;
}

}  // namespace

void TExportKindRegistry::Register(TExportKind Kind) {
    // All checks come before the first change, so a refused kind leaves the registry as it was.
    if (Kind.Name.empty() || !Kind.Construct)
        throw std::logic_error("export kind '" + Kind.Name + "' needs a name and a component");
    if (FByName.count(Kind.Name)) throw std::logic_error("export kind '" + Kind.Name + "' is registered twice");
    // Negative ordinals are not compared: any number of kinds may stay out of the dialog.
    if (Kind.AllowedExport >= 0 && FindByAllowedExport(Kind.AllowedExport))
        throw std::logic_error("export kinds '" + FindByAllowedExport(Kind.AllowedExport)->Name + "' and '" +
                               Kind.Name + "' have the same dialog ordinal " + std::to_string(Kind.AllowedExport));
    // On the heap the kind keeps its address when the map or the vector grows, so pointers in
    // FOrder and those given to callers stay good.
    auto owned = std::make_unique<TExportKind>(std::move(Kind));
    const TExportKind* k = owned.get();
    FByName.emplace(k->Name, std::move(owned));
    FOrder.insert(std::upper_bound(FOrder.begin(), FOrder.end(), k, InOrder), k);
}

const TExportKind* TExportKindRegistry::Find(std::string_view Name) const {
    auto it = FByName.find(Name);
    return it == FByName.end() ? nullptr : it->second.get();
}

const TExportKind* TExportKindRegistry::FindByAllowedExport(int Ordinal) const {
    // Without this, -1 would match the first kind that the dialog does not offer.
    if (Ordinal < 0) return nullptr;
    for (const TExportKind* k : FOrder)
        if (k->AllowedExport == Ordinal) return k;
    return nullptr;
}

std::vector<const TExportKind*> TExportKindRegistry::KindsWithExtension(std::string_view Ext) const {
    std::vector<const TExportKind*> found;
    for (const TExportKind* k : FOrder)
        if (k->HasExtension(Ext)) found.push_back(k);
    return found;
}

const TExportKind* TExportKindRegistry::FindByExtension(std::string_view Ext) const {
    std::vector<const TExportKind*> found = KindsWithExtension(Ext);
    // An extension shared by several kinds gives nullptr rather than the first match;
    // KindsWithExtension lists them all.
    return found.size() == 1 ? found.front() : nullptr;
}

std::string TExportKindRegistry::Suggest(std::string_view Name) const {
    const std::string typed = LowerCase(Name);
    const std::size_t allowed = typed.size() <= 4 ? 1 : 2;
    const TExportKind* best = nullptr;
    // Starts one above the limit, so the strict comparison below accepts distances up to the
    // limit, and on a tie the earlier kind in FOrder stays. "cvs" has a limit of 1 and reaches
    // "csv" with one transposition.
    std::size_t bestDistance = allowed + 1;
    for (const TExportKind* k : FOrder) {
        std::size_t d = EditDistance(typed, LowerCase(k->Name));
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    // An empty input is one edit from any one-letter name, so it is ruled out here.
    return best && !typed.empty() ? best->Name : std::string();
}

TExportKindRegistry& ExportKindRegistry() {
    // Built on the first call, so registrations that run during static initialization find it
    // ready, whatever order the source files are initialized in.
    static TExportKindRegistry registry;
    return registry;
}

void RegisterExportKind(TExportKind Kind) { ExportKindRegistry().Register(std::move(Kind)); }
const std::vector<const TExportKind*>& ExportKinds() { return ExportKindRegistry().Kinds(); }
const TExportKind* FindExportKind(std::string_view Name) { return ExportKindRegistry().Find(Name); }
const TExportKind* FindExportKindByAllowedExport(int Ordinal) {
    return ExportKindRegistry().FindByAllowedExport(Ordinal);
}
const TExportKind* FindExportKindByExtension(std::string_view Ext) { return ExportKindRegistry().FindByExtension(Ext); }
std::vector<const TExportKind*> ExportKindsWithExtension(std::string_view Ext) {
    return ExportKindRegistry().KindsWithExtension(Ext);
}
std::string SuggestExportKind(std::string_view Name) { return ExportKindRegistry().Suggest(Name); }

}  // namespace mz
