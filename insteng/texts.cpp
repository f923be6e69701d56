#include "texts.h"

#include <iterator>

#include "engine.h"

namespace {

struct Pair {
  const char* english;
  const char* french;
};

const Pair kTexts[] = {
    {"Setup", "Installation"},
    {"The installation script %s cannot be read.", "Le script d'installation %s est illisible."},
    {"The installation script %s is damaged (%s).", "Le script d'installation %s est endommagé (%s)."},
    {"Copying files", "Copie des fichiers"},
    {"Copying:", "Copie de :"},
    {"Removing what was copied...", "Retrait de ce qui a été copié..."},
    {"Cancel", "Annuler"},
    {"&Retry", "&Réessayer"},
    {"&Ignore", "&Ignorer"},
    {"Insert a disk", "Insérer une disquette"},
    {"Please insert the disk\n\"%s\"\nor type where its files are, then click Retry.",
     "Veuillez insérer la disquette\n\"%s\"\nou indiquer où se trouvent ses fichiers, puis cliquer sur Réessayer."},
    {"The folder below does not hold this disk.", "Le dossier ci-dessous ne contient pas cette disquette."},
    {"File error", "Erreur de fichier"},
    {"The file %s cannot be read from the disk.", "Le fichier %s ne peut pas être lu sur la disquette."},
    {"The file %s on the disk is damaged.", "Le fichier %s de la disquette est endommagé."},
    {"The file %s cannot be written.", "Le fichier %s ne peut pas être écrit."},
    {"The copy of %s does not match the original.", "La copie de %s n'est pas conforme à l'original."},
    {"The file %s cannot be replaced: it may be in use.",
     "Le fichier %s ne peut pas être remplacé : il est peut-être en cours d'utilisation."},
    {"The folder %s cannot be created.", "Le dossier %s ne peut pas être créé."},
    {"The disk is full.", "Le disque est plein."},
    {"Retry tries again, Ignore goes on without this file, Cancel stops the installation and removes what was "
     "copied.",
     "Réessayer recommence, Ignorer continue sans ce fichier, Annuler arrête l'installation et retire ce qui a été "
     "copié."},
    {"Do you want to stop the installation?\nEverything copied so far will be removed.",
     "Voulez-vous arrêter l'installation ?\nTout ce qui a été copié sera retiré."},
    {"The component %s is not in the installation script.",
     "Le composant %s ne figure pas dans le script d'installation."},
    {"The folder %s cannot be used for the installation.", "Le dossier %s ne peut pas servir à l'installation."},
    {"The folder %s is a link to another place. Setup installs nothing through a link: choose another "
     "destination.",
     "Le dossier %s est un lien vers un autre emplacement. L'installation ne passe par aucun lien : choisissez une "
     "autre destination."},
    {"The installation script names %s, which Setup keeps for itself. Nothing was copied.",
     "Le script d'installation désigne %s, que l'installation se réserve. Rien n'a été copié."},
    {"The installation stopped because of an unexpected error. Everything copied so far has been removed.",
     "L'installation s'est arrêtée à la suite d'une erreur inattendue. Tout ce qui avait été copié a été retiré."},
    {"Other users of this computer can change the folder %s. Setup installs nothing there: they could replace "
     "the programs it installs. Choose another destination, or let only administrators change that folder.",
     "D'autres utilisateurs de cet ordinateur peuvent modifier le dossier %s. L'installation n'y copie rien : ils "
     "pourraient remplacer les programmes qu'elle installe. Choisissez une autre destination, ou ne laissez que "
     "les administrateurs modifier ce dossier."},
    {"Other users of this computer can remove or rename folders in %s: they could put another folder in place "
     "of the destination. Choose another destination.",
     "D'autres utilisateurs de cet ordinateur peuvent supprimer ou renommer des dossiers dans %s : ils "
     "pourraient mettre un autre dossier à la place de la destination. Choisissez une autre destination."},
    {"The drive of %s keeps no permissions (FAT, exFAT, or a network drive of that kind): every user of this "
     "computer could change the programs installed there. Choose a folder on an NTFS drive.",
     "Le lecteur de %s ne conserve aucune autorisation (FAT, exFAT, ou un lecteur réseau de ce type) : tout "
     "utilisateur de cet ordinateur pourrait modifier les programmes qui y sont installés. Choisissez un dossier "
     "sur un lecteur NTFS."},
    {"Setup cannot read who may change the folder %s.",
     "L'installation ne peut pas lire qui peut modifier le dossier %s."},
    {"The folder %s is on a network drive: who may change it is decided by another computer, whose accounts "
     "this one cannot judge. Choose a folder on a drive of this computer.",
     "Le dossier %s est sur un lecteur réseau : qui peut le modifier est décidé par un autre ordinateur, dont "
     "celui-ci ne peut pas juger les comptes. Choisissez un dossier sur un lecteur de cet ordinateur."},
    {"Retry looks at the folder again, Cancel stops the installation before anything is copied.",
     "Réessayer examine à nouveau le dossier, Annuler arrête l'installation avant toute copie."},
    {"You had changed these files of the earlier version: they were kept as you left them.",
     "Vous aviez modifié ces fichiers de la version précédente : ils ont été gardés tels quels."},
    {"%s (this version's is beside it: %s)", "%s (celui de cette version est à côté : %s)"},
    {"%s (no longer part of the product)", "%s (il ne fait plus partie du produit)"},
    {"You had changed these files: they were kept as you left them.",
     "Vous aviez modifié ces fichiers : ils ont été gardés tels quels."},
    {"The file %s cannot be removed: it may be in use.",
     "Le fichier %s ne peut pas être supprimé : il est peut-être en cours d'utilisation."},
};
static_assert(std::size(kTexts) == static_cast<size_t>(Msg::Count), "one text pair per message");

}  // namespace

const char* Say(Msg id) {
  const Pair& pair = kTexts[static_cast<size_t>(id)];
  return Engine().language == 1 ? pair.french : pair.english;
}

std::string Say(Msg id, std::initializer_list<std::string> args) {
  const std::string pattern = Say(id);
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%s") == 0 && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string Caption() {
  if (!Engine().title.empty()) return Engine().title;
  if (!Engine().script.product.empty()) return Engine().script.product;
  return Say(Msg::DefaultCaption);
}
