// Lenses that once listed one way and opened from their own file another, and commands that
// failed yet changed the lens, on the Cooke triplet as a user types them: each change is either
// refused with its reason and leaves the lens as it was, or the lens saved, opened again and
// saved again lists the same and gives the same file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_round_trip {
namespace {

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

// A saved file after its header line, which carries the sums.
std::string file_body(const std::filesystem::path& path) {
    const std::string text = tavo_test::read_file(path);
    const std::size_t first = text.find('\n');
    return first == std::string::npos ? "(empty)" : text.substr(first);
}

struct Case {
    const char* name;
    std::string lines;
    // Empty: the change is taken. Otherwise the text of the refusal, and the lens stays as the
    // triplet, or as the lens of the case named `kept` (whose lines these begin with).
    const char* refusal;
    const char* kept = nullptr;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> kCases = {
        {"object at the first surface", "th 0 0\n", ""},
        {"beam radius 0", "ebr 0\n", "The entrance beam radius 0 is not taken"},
        {"beam radius 1e-100", "ebr 1e-100\n", "The entrance beam radius 1e-100 is not taken"},
        {"beam radius 1e-40", "ebr 1e-40\n", "The entrance beam radius 1e-40 is not taken"},
        {"negative beam radius", "ebr -5\n", "The entrance beam radius -5 is not taken"},
        {"beam radius 0 in a block", "LEN\nebr 0\nEND\n", "The entrance beam radius 0"},
        {"radius 1e-50", "rd 1e-50 2\n", "The radius 1e-50 is not taken"},
        {"radius 1e-100", "rd 1e-100 2\n", "The radius 1e-100 is not taken"},
        {"radius -1e-41 in a block", "LEN\ngto 2\nrd -1e-41\nEND\n", "The radius -1e-41"},
        {"curvature 1e50", "cv 1e50 2\n", "The curvature 1e+50 is not taken"},
        {"least radius", "rd 1e-40 2\n", ""},
        {"greatest curvature", "cv -1e40 2\n", ""},
        {"group from the object surface", "grp 0 1\n", "A group holds surfaces from 1"},
        {"module on the object surface", "LEN\ngto 0\nlmo ele\nEND\n",
         "A lens module starts at surface 1"},
        {"field angle 0", "ang 0\n", ""},
        {"field angle -1e-100", "ang -1e-100\n", ""},
        {"field angle 0 in the language", "field_angle = 0\nlens_setup\n", ""},
        // A chief ray at 90 degrees or more meets no lens, whatever way the angle comes.
        {"field angle 90", "ang 90\n", "The field angle 90 is not taken"},
        {"field angle -120 in a block", "LEN\nang -120\nEND\n",
         "The field angle -120 is not taken"},
        {"field angle 90 with the object near", "th 100 0\nang 90\n",
         "The field angle 90 is not taken", "object at 100"},
        {"field angle 90 in the surface sheet", "surface_sheet\nANG 90\nexit_levels\n",
         "The field angle 90 is not taken"},
        {"field angle 90 in the language", "field_angle = 1.6\n", "The field angle 91.67"},
        {"negative pressure", "pre -1\n", "The pressure is 0 or more atmospheres: -1 is not taken"},
        {"negative pressure in the language", "pre = -2\n",
         "The pressure is 0 or more atmospheres: -2 is not taken"},
        {"negative pressure in a block", "LEN\npre -0.5\nEND\n",
         "The pressure is 0 or more atmospheres: -0.5 is not taken"},
        {"object height 0", "obh 0\n", "An object height of 0 is not taken"},
        {"object height 1e-100", "obh 1e-100\n", "An object height of 1e-100 is not taken"},
        {"object height 0 in the language", "obh = 0\n", "An object height of 0 is not taken"},
        {"curvature 1e50 in the language", "cv[2] = 1e50\n", "The curvature 1e+50"},
        // A glass no catalogue holds leaves air, as in a block; the rest of the surface is taken.
        {"whole surface of an unknown glass", "srf 1 40 3 \"x\" 0\n", ""},
        {"whole surface of radius 1e-50", "srf 1 1e-50 3 air 0\n", "The radius 1e-50"},
        {"reference surface past the image in a block", "LEN\nrfs 9\nEND\n",
         "The reference surface, surface 9, lies beyond the image surface"},
        {"new lens of too many surfaces", "new_lens \"x\" 0 2147483647\n",
         "A new lens has 0 to 11 surfaces"},
        {"new lens of a negative count", "new_lens \"z\" 0 -5\n",
         "A new lens has 0 to 11 surfaces"},
        {"object at 100", "th 100 0\n", ""},
        // An aperture too small for any object distance to give the axial ray a height.
        {"numerical aperture 1e-100", "th 100 0\nnao 1e-100\n",
         "The numerical aperture 1e-100 is not taken", "object at 100"},
        {"numerical aperture 1e-100 in a block", "LEN\nnao 1e-100\nEND\n",
         "The numerical aperture 1e-100 is not taken"},
        {"least numerical aperture at the first surface", "th 0 0\nnao 1e-19\n", ""},
        // A profile of points not yet entered is no profile, nor one whose radii do not
        // increase yet (typed point by point, or in a block): the surface keeps its shape, the
        // lens says so, and its file gives the points back.
        {"spline without points", "LEN\ngto 3\nspl 3\nEND\n", ""},
        {"spline point out of order", "LEN\ngto 3\nspl 3\nEND\nsh 1 5\n", ""},
        {"spline out of order in a block", "LEN\ngto 3\nspl 3\nsh 1 5\nEND\n", ""},
        {"spline in order", "LEN\ngto 3\nspl 2\nsh 1 4\nsh 2 8\nss 2 -0.05\nEND\n", ""},
        // Lens items of the command language, then the lens set up: the air a lens is in sets
        // its glasses' indices, and a fixed aperture of 0 is a computed one, as their lines make
        // them.
        {"pressure 0 in the language", "pre = 0\nlens_setup\n", ""},
        {"temperature in the language", "tem = 60\nlens_setup\n", ""},
        {"aperture 0 in the language", "ap[2] = 0\nlens_setup\n", ""},
        // A field by height of the height a new lens keeps for its field by angle.
        {"object height of a new lens", "th 100 0\nobh -1e14\n", ""},
        // The air of the lens and its glasses, in either order, typed or in a block, and a
        // file whose temperature and pressure come after the surfaces ("@" is the test's
        // folder): each pair of the same lens lists the same indices and saves the same file.
        {"model glass at a temperature", "tem 25 0\nLEN\ngto 3\ngla mod \"M1\" 1.6 40\nEND\n", ""},
        {"temperature after a model glass", "LEN\ngto 3\ngla mod \"M1\" 1.6 40\nEND\ntem 25 0\n",
         ""},
        {"temperature and model glass in a block",
         "LEN\ntem 25 0\ngto 3\ngla mod \"M1\" 1.6 40\nEND\n", ""},
        {"model glass of indices in thin air",
         "tem 25 0\npre 0.9\nLEN\ngto 3\ngla \"M2\" 1.7 1.71 1.69\nEND\n", ""},
        {"air after a model glass of indices",
         "LEN\ngto 3\ngla \"M2\" 1.7 1.71 1.69\nEND\npre 0.9\ntem 25 0\n", ""},
        {"air after the glasses in a file", "open @ late_air no\n", ""},
        {"catalogue glass in thin air", "LEN\ngto 3\ngla N-BK7\nEND\ntem 25 0\npre 0.9\n", ""},
        {"thin air before a catalogue glass", "LEN\ntem 25 0\npre 0.9\ngto 3\ngla N-BK7\nEND\n",
         ""},
        // A perfect lens typed is set up at once.
        {"perfect lens typed", "gto 2\npfl 100\n", ""},
        {"perfect lens magnification typed", "gto 2\npfm 2\n", ""},
        {"perfect lens in a block", "LEN\ngto 2\npfl 100\nEND\n", ""},
        // A skip over the stop leaves the lens no pupil, whatever lens was set up before.
        {"skip over the stop", "LEN\ngto 2\nskp 4\nEND\n", ""},
        // An image surface before the stop is refused at its line, in a block as typed.
        {"image surface before the stop in a block", "LEN\ngto 2\nims 1\nEND\n",
         "The image surface cannot be 1: the aperture stop, surface 5,"},
        // A block that leaves the stop outside the lens has it put on surface 1 at END, and
        // says so; a lens of no surface before its image reads back as such.
        {"stop past the image in a block", "LEN\nast 9\nEND\n", ""},
        // A catalogue glass's name with indices is a model glass of its own (typed, at the
        // current surface, in a block, in a file; beside the catalogue glass of that name; as
        // the wavelengths and the air change), which its file writes. A model glass is one
        // glass for every surface that names it: named again with other values it is refused,
        // and an index stored gives the surface a glass of its own. No glass follows the image
        // surface: a lens being entered may still grow beyond it, and END says what it takes
        // off.
        {"catalogue name with an index", "gla 5 N-LAK9 1.6\n", ""},
        {"catalogue name with an index at the current surface", "gto 5\ngla \"N-LAK9\" 1.6\n", ""},
        {"catalogue name with an index in a block", "LEN\ngto 5\ngla N-LAK9 1.6\nEND\n", ""},
        {"catalogue name with indices in a file", "open @ named_model no\n", ""},
        {"catalogue name with an index beside that glass", "gla 6 SF2 1.7\n", ""},
        {"wavelengths after a catalogue name with indices",
         "gla 6 N-LAK9 1.7 1.72 1.69\nwv 0.5 0.6 0.7\n", ""},
        {"air after a catalogue name with two indices",
         "gla 6 N-LAK9 1.7 1.72\ntem 30 0\npre 0.9\n", ""},
        {"model glass under a catalogue name", "gla 2 N-SF6 5\n", ""},
        {"index and Abbe number at one wavelength, then at ten",
         "wv 0.58756\ngto 2\ngla mod \"O1\" 2 3\nwv 0.58756 0.48613 0.9 0.8 7 8 1 0 21 22\n", ""},
        {"edge-thickness solve the set-up removes", "LEN\ngto 8\nth 40\net 4\nEND\n", ""},
        {"lens without a title", "LEN NEW\nNXT\nSRF 10 2 N-SK16 5\nEND\n", ""},
        {"index and Abbe number with values beside them",
         "wv 0.5876 0.4861 0.6563 0.7\ngto 2\ngla mod \"M1\" 1.6 40.2 1 2\n"
         "gto 4\ngla mod \"M2\" 1.7 30 0 1.69\n",
         ""},
        {"model glass named again with its index", "gla 2 N-SF6 5\ngla 4 N-SF6 5\n", ""},
        {"model glass named again with another index", "gla 2 N-SF6 5\ngla 4 N-SF6 1.7\n",
         "Surface 2 has the model glass N-SF6", "model glass under a catalogue name"},
        {"model glass named again in a block",
         "LEN\ngto 2\ngla N-SF6 5\ngto 4\ngla N-SF6 1.7\nEND\n",
         "Surface 2 has the model glass N-SF6", "model glass under a catalogue name"},
        {"model glass named again after the wavelengths",
         "gla 2 N-SF6 5\nwv 0.5 0.6 0.7\ngla 4 N-SF6 5 5 5.1\n", "Surface 2 has the model glass",
         "model glass of the same name kept after the wavelengths"},
        {"model glass of the same name kept after the wavelengths",
         "gla 2 N-SF6 5\nwv 0.5 0.6 0.7\n", ""},
        {"model glass of no indices here beside the catalogue glass",
         "gla 2 N-SF6 1.5 0.1 1.5\nwv 0.3 0.5 0.9\ngla 4 N-SF6\n", ""},
        {"index and Abbe number", "gla mod 2 MA 1.6 40\n", ""},
        // Zero is no index: a model glass reads it as a value not given.
        {"index and Abbe number of index 0", "gla mod 2 MA 0 0\n",
         "An index must be at least 1e-20: the index is not taken"},
        {"index and Abbe number of an index below 0", "gla mod 2 MA -1.5 30\n",
         "An index must be at least 1e-20"},
        // Given at the first wavelengths alone and not interpolated at the others (two lens
        // wavelengths alike), the glass has its values there and 1.0 beyond them.
        {"model glass of indices at the first wavelengths, twin wavelengths",
         "wv 0.5875618 0.58756 48.6 0.6562725 0.58756\ngla 2 MC 1.5168 1.52237 1.51432\n", ""},
        // Then one of those wavelengths changed: the glass is defined where the lens no longer
        // is, and its values place by place differ at the two alike, which values at the lens
        // wavelengths would make one point.
        {"model glass not interpolated, defined off the twin wavelengths",
         "LEN\nwv 0.5875618 0.58756 48.61327 0.6562725 0.58756\ngto 2\n"
         "gla MC 1.5168 1.52237 1.51432\nwv 0.5875618 0.58756 86.1327 0.6562725 0.58756\nEND\n",
         ""},
        // Defined at two wavelengths alike (the later value is the glass's there), then at one
        // of them alone: the index it has there, not the first value given.
        {"model glass of twin wavelengths at one of them",
         "wv 0.58756 0.58756 86.1327\ngla 2 MD 1.5168 1.52237 1.51432\nwv 0.58756\n", ""},
        // Defined off the lens wavelengths and not interpolated at them, then two lens
        // wavelengths made alike: the glass has one index at that wavelength, the later
        // place's, which its file gives back. In a block, typed (a glass whose first index is 1
        // lets new wavelengths in), by the language, in a lens file and in a foreign file.
        {"model glass not interpolated, then wavelengths made alike in a block",
         "LEN\nwv 0.5875618 0.58756 48.61327 0.6562725 0.58756\ngto 3\n"
         "gla MC 1.5168 1.52237 1.51432\nwv 0.5875618 0.5875618 48.61327 0.6562725 0.58756\nEND\n",
         ""},
        {"model glass of first index 1 not interpolated, then wavelengths made alike",
         "wv 0.5875618 0.58756 48.61327 0.6562725 0.58756\ngla 3 ME 1 1.52237 1.51432\n"
         "wv 0.5875618 0.5875618 48.61327 0.6562725 0.58756\n",
         ""},
        {"model glass not interpolated, then a wavelength made alike in the language",
         "wv 0.5875618 0.58756 48.61327 0.6562725 0.58756\ngla 3 MC 1.5168 1.52237 1.51432\n"
         "wavelength[2] = 0.5875618\nlens_setup\n",
         ""},
        {"model glass not interpolated, then wavelengths made alike in a file",
         "open @ twin_after_glass no\n", ""},
        {"title of a semicolon and quotes in a file", "open @ quoted_title no\n", ""},
        {"model glass not interpolated, then wavelengths made alike in a foreign file",
         "import_lens \"twin_after_glass.lns\"\n", ""},
        // A wavelength added to a model glass not interpolated has no defining value: it takes
        // the index a value left out takes, as the glass's file line gives it back.
        {"model glass not interpolated, then a wavelength added",
         "LEN\nwv 0.5875618 0.58756 0.6562725\ngto 3\ngla MD 1.5168 1.52237\n"
         "wv 0.5875618 0.58756 0.6562725 0.58756\nEND\n",
         ""},
        {"model glass not interpolated, then its wavelengths replaced by more",
         "LEN\nwv 0.5875618 0.58756 0.6562725\ngto 3\ngla MG 1.5168 1.52237\n"
         "wv 0.58756 0.58756 0.58756 0.6562725 0.58756\nEND\n",
         ""},
        // Interpolated at one set of wavelengths and not at the next: the glass has its
        // defining values, not the indices it had at the wavelengths before.
        {"model glass interpolated, then not at a wavelength of the language",
         "LEN\ngto 3\ngla MF 1.5 1.9 1.2\nEND\nwavelength[3] = 0.7\nlens_setup\n"
         "wavelength[3] = 5\nlens_setup\n",
         ""},
        {"index and Abbe number named again", "gla mod 2 MA 1.6 40\ngla mod 4 MA 1.6 50\n",
         "Surface 2 has the model glass MA", "index and Abbe number"},
        {"index and Abbe number named again by indices", "gla mod 2 MA 1.6 40\ngla 4 MA 1.6\n",
         "Surface 2 has the model glass MA", "index and Abbe number"},
        {"index of a model glass two surfaces name",
         "gla 2 N-SF6 5\ngla 4 N-SF6 5\nindex[4][1] = 1.7\nlens_setup\n", ""},
        {"index refused", "index[1][1] = 1e101\n", "The value 1e+101 is beyond what a lens holds"},
        {"index behind the image surface", "index[8][1] = 1.5\n",
         "Surface 8 is the image surface: no medium follows it"},
        {"glass behind the image surface", "gla SF2\n",
         "Surface 8 is the image surface: no medium follows it"},
        {"glass behind the image surface at a named surface", "gla 8 N-LAK9 1.6\n",
         "Surface 8 is the image surface: no medium follows it"},
        {"table glass behind the image surface", "glassopt 0\n",
         "Surface 8 is the image surface: no medium follows it"},
        {"glass behind the image surface in a block", "LEN\ngto 8\ngla N-SF6\nEND\n",
         "The image surface, surface 8, takes no glass: N-SF6 is not kept"},
        {"glass behind the image surface in a file", "open @ image_glass no\n",
         "The image surface, surface 8, takes no glass: N-SF6 is not kept"},
        {"image surface on a glass", "ims 6\n", ""},
        {"glass before the lens grows beyond it", "LEN\ngto 8\ngla N-SF6\nth 2\nnxt\nth 9\nEND\n",
         ""},
        // A line refused on the first surface of a module being entered leaves the module:
        // the surfaces are checked before the module is closed.
        {"module in a block", "LEN\ngto 2\nlmo ele\nnxt\nlme\nEND\n", ""},
        {"insertion refused in a module", "LEN\ngto 2\nlmo ele\nins 0\nnxt\nlme\nEND\n",
         "No surface can be inserted before surface 0", "module in a block"},
        {"group refused in a module", "LEN\ngto 2\nlmo ele\ngrp 2 2\nnxt\nlme\nEND\n",
         "A group needs more than one surface", "module in a block"},
        // What the image surface would cut off is the lens's own: typed, the image surface is
        // refused; a block's END takes it off and says so (the surfaces past the image stay in
        // memory, but a lens file holds nothing beyond it).
        {"variable on the last surface", "VAR NEW\nV 1 7 1 CV\nEND\n", ""},
        {"image surface before a variable", "VAR NEW\nV 1 7 1 CV\nEND\nims 6\n",
         "The image surface cannot be 6: a variable lies on surface 7",
         "variable on the last surface"},
        {"image surface before a variable in a block",
         "VAR NEW\nV 1 7 1 CV\nEND\nLEN\nims 6\nEND\n", ""},
        {"element", "grp 6 7\n", ""},
        // Inside a group the image is the one END 6 takes there: the group goes on to the
        // image surface, which stays where it is.
        {"image surface inside a group", "grp 6 7\nims 6\n",
         "IMS 6 falls inside a group: the image surface is surface 8", "element"},
        {"image surface inside a group in a block", "grp 6 7\nLEN\nims 6\nEND\n", ""},
        {"drawing past the image surface", "dlfs 6\ndlls 7\nLEN\nims 6\nEND\n", ""},
        // A thickness solved on the image surface is solved from its vertex: set up again, or
        // read from its file, the lens keeps it.
        {"thickness solved on the image surface", "LEN\ngto 7\npy 0\nEND\nims 7\nlens_setup\n", ""},
        // Surfaces the set-up does not reach (behind a skip link, or with no surface before the
        // image) hold nothing it derived before.
        {"skip over computed apertures",
         "ap[6] = 0\nap[7] = 0\nlens_setup\nLEN\ngto 6\nskp 8\nEND\n", ""},
        {"skips one after another",
         "ap[4] = 0\nap[5] = 0\nap[6] = 0\nlens_setup\nLEN\ngto 2\nskp 4\ngto 4\nskp 6\nEND\n", ""},
        {"image surface alone", "delete_surfaces 1 7\n", ""},
        // The object surface's aperture is the object height: SRF there leaves it.
        {"whole object surface", "srf 0 1 * AIR\n", ""},
        // A lens of no power: the focal length its rounding leaves is not written.
        {"lens of no power",
         "LEN NEW \"Afocal\" 0 3\nEBR 2\nANG 1\nNXT\nPFL 30\nTH 20\nNXT\nPFL -10\nTH 10\n"
         "NXT\nEND 3\n",
         ""},
        // A module grows by the NXT lines of a block: typed alone it would be a module of its
        // first surface, which its file would read as one to the image. Modules do not overlap.
        {"module typed outside a block", "gto 2\nlmo 1\n",
         "A lens module is entered in a lens block"},
        {"module of two surfaces", "LEN\ngto 2\nlmo egr\nnxt\nnxt\nlme\nEND\n", ""},
        {"module begun inside a module", "LEN\ngto 2\nlmo egr\nnxt\nlmo ele\nnxt\nlme\nEND\n",
         "Surface 3 lies in the module or group that begins at surface 2",
         "module of two surfaces"},
        {"module named on an inner surface", "LEN\ngto 2\nlmo egr\nnxt\nlmn \"x\"\nnxt\nlme\nEND\n",
         "LMN names a module on its first surface: surface 3 begins none",
         "module of two surfaces"},
        {"module ended where it began", "LEN\ngto 2\nlmo ele\nlme\nEND\n", ""},
        // A spline profile and an asphere do not stand together: the second is refused.
        {"spline of two points", "LEN\ngto 1\nspl 2\nEND\n", ""},
        {"asphere terms beside a spline", "LEN\ngto 1\nspl 2\nad 1e-5\nEND\n",
         "Surface 1 has a spline profile, beside which no asphere stands", "spline of two points"},
        {"even asphere", "LEN\ngto 1\nad 1e-5\nEND\n", ""},
        {"spline beside an asphere", "LEN\ngto 1\nad 1e-5\nspl 2\nEND\n",
         "Surface 1 has an asphere, beside which no spline profile stands", "even asphere"},
        // An even asphere of fewer coefficients than its last term, and one whose coefficients
        // before the terms AD to AG are given.
        {"last even term of a short asphere", "LEN\ngto 2\nasp 0 2\nag 1e-9\nEND\n", ""},
        {"coefficient before the even terms", "LEN\ngto 2\nad 1e-7\nas1 1e-3\nEND\n", ""},
        // Left out, the kind is asked for: END is no answer, and the line changes nothing.
        {"asphere kind alone", "LEN\ngto 2\nasp\nEND\n", "No answer to \"Enter kind:\""},
        {"asphere of a negative order", "LEN\ngto 2\nasp asr -2\nEND\n",
         "An order counts coefficients: -2 makes none"},
        // Series of one coefficient, whose order is not the 0 that makes six.
        {"series asphere of one coefficient", "LEN\ngto 2\nasp 1 1\nEND\n", ""},
        {"diffractive of one coefficient", "LEN\ngto 2\ndoe 0 1\nEND\n", ""},
        {"diffractive kind of no profile", "LEN\ngto 2\ndoe 1 1\nEND\n",
         "Diffractive kind 1 is not taken"},
        // The reference surface before the stop, which the stop's line would take along.
        {"reference surface before the stop", "rfs 1\n", ""},
        // Numbers of no drawing word, typed, in a block and in a file.
        {"drawing switch of no word", "gto 2\ndrw 7\n",
         "7 is not one of the choices: AUT (0), OFF (1), AP (2), ON (3)"},
        {"drawing switch of a large number", "LEN\ngto 2\ndrw 32768\nEND\n",
         "32768 is not one of the choices"},
        {"drawing switch of no word in a file", "open @ drawing_seven no\n",
         "7 is not one of the choices"},
        // Nor does any other choice of a number: a tilt unit so taken would change what the
        // tolerance angles mean, and the file would hold no TTUN for it.
        {"tilt unit of no word", "ttun 7\n",
         "7 is not one of the choices: Deg (0), Rad (1), Min (2), Sec (3)"},
        {"afocal mode of no word", "LEN\namo 7\nEND\n",
         "7 is not one of the choices: TRA (0), ANG (1), UNC (2)"},
        {"wavefront reference of no word", "wrsp 9\n", "9 is not one of the choices"},
        {"aim mode of no word", "LEN\nraim 9\nEND\n", "9 is not one of the choices"},
        {"gradient kind of no word", "LEN\ngto 2\ngdt 99\nEND\n",
         "99 is not one of the choices: ARG (1)"},
        // A glass picked up brings its thermal expansion at every set-up: one of the surface's
        // own would be lost by the next, and by its file. Typed, in a block, in the language.
        {"glass picked up", "gto 3\npk gla 1\n", ""},
        {"expansion of a glass picked up", "gto 3\npk gla 1\ntce 5\n",
         "Surface 3 picks up its glass from surface 1, and the glass's thermal expansion with it",
         "glass picked up"},
        {"expansion of a glass picked up in a block", "LEN\ngto 3\npk gla 1\ntce 5\nEND\n",
         "Surface 3 picks up its glass from surface 1", "glass picked up"},
        // The source's expansion changed reaches the surface that picks up its glass at once,
        // and the file writes none under the pickup.
        {"expansion of a glass's source", "gto 3\npk gla 1\ngto 1\ntce 50\n", ""},
        {"expansion of a glass's source in the language", "gto 3\npk gla 1\ntce[1] = 50\n", ""},
        {"expansion of a glass picked up in the language", "gto 3\npk gla 1\ntce[3] = 5\n",
         "Surface 3 picks up its glass from surface 1", "glass picked up"},
        {"special aperture as it begins", "LEN\ngto 2\napn 1\nEND\n", ""},
        {"special aperture shape of no kind", "LEN\ngto 2\napn 1\nEND\ngto 2\natp a 7\n",
         "The value 7 is not taken here: a special aperture's shape is 1 (ELL), 2 (REC), 3 or 4",
         "special aperture as it begins"},
        {"special aperture action of no word", "LEN\ngto 2\napn 1\nEND\nLEN\ngto 2\naac a 3\nEND\n",
         "The value 3 is not taken here: a special aperture's action is 1, 2 (OBS) or 4 (TRA)",
         "special aperture as it begins"},
        // The object surface's aperture is the object height the field sets, whatever AP says.
        {"aperture alone on the object surface in a file", "open @ object_aperture no\n", ""},
        {"computed aperture on the object surface", "LEN\ngto 0\nap 0\nEND\n", ""},
        // A decentre is given in the frame of an earlier surface, not its own.
        {"reference frame of the surface itself", "LEN\ngto 4\ngc 0\nEND\n",
         "The decentre of surface 4 is given in the frame of an earlier surface"},
        {"reference frame of an earlier surface", "LEN\ngto 4\ngc -2\nEND\n", ""},
        // A hologram's point flag is a byte; its order a whole number of the lens's size.
        {"hologram point flag beyond a byte", "LEN\ngto 2\nhv1 300\nEND\n", "300 is not taken"},
        {"hologram of the greatest order", "LEN\ngto 2\nhv1 1\nhor 2147483647\nEND\n", ""},
        // Switches of a surface and the lens typed on.
        {"surface switches", "gto 3\nfrn 1\nrod 1\nasi 1\ntir 1\nafo 1\ndt 1\n", ""},
        // A perfect lens written after its radius would make the radius plain again.
        // A vertex set free while a face stands on it is refused: the face would not read back.
        {"mesh of one face",
         "LEN\ngto 3\nbdi 3 1\nvx 1 0 0 0\nvx 2 1 0 0\nvx 3 0 1 0\npf 1 1 2 3\nEND\n", ""},
        {"vertex of a face set free",
         "LEN\ngto 3\nbdi 3 1\nvx 1 0 0 0\nvx 2 1 0 0\nvx 3 0 1 0\npf 1 1 2 3\nEND\nLEN\ngto 3\n"
         "vx 1 0 0 0 -1\nEND\n",
         "Vertex 1 is a corner of face 1", "mesh of one face"},
        {"radius of a perfect lens", "LEN\ngto 2\npfl 100\nrd 50\nEND\n", ""},
        // A cone clears the curvature and the conic given before it.
        {"conic of a cone", "LEN\ngto 2\nasp cnr 4\ncns 0.01\ncc -0.5\nrd 40\nEND\n", ""},
        // Rays aimed at the rim of the reference surface check its aperture for the set-up's
        // passes only: the file gives the surface no check of its own.
        {"rays aimed at the rim", "raim rrr\n", ""},
        {"aperture check of no switch in the language", "aperture_check[2] = 7\n",
         "this item takes 0 to 1"},
        {"special aperture", "LEN\ngto 2\napn 1\natp a rec\nay1 a -5\nay2 a 5\nEND\n", ""},
        {"special aperture action of no word in the language",
         "LEN\ngto 2\napn 1\natp a rec\n"
         "ay1 a -5\nay2 a 5\nEND\nsa_action[2][1] = 7\n",
         "a special aperture's action is 1, 2 (OBS) or 4 (TRA)", "special aperture"},
        // Lens items stored by the command language are followed up as their commands are: new
        // wavelengths bind a model glass of index and Abbe number, a gradient's coefficient is
        // completed at the other wavelengths, and a decentre tolerance sets its pair while x and
        // y are coupled.
        {"wavelength in the language after a model glass",
         "gla mod 2 MA 1.6 40\nwavelength[2] = 0.5\nlens_setup\n", ""},
        {"gradient coefficient in the language",
         "LEN\ngto 2\ngdt arg\nEND\nnr1[2][1] = 0.001\nlens_setup\n", ""},
        {"decentre tolerance in the language", "dct[2] = 0.01\ntlt[2] = 0.5\n", ""},
    };
    return kCases;
}

std::size_t index_of(const std::string& name) {
    for (std::size_t k = 0; k < cases().size(); ++k) {
        if (name == cases()[k].name) return k;
    }
    ADD_FAILURE() << "no case " << name;
    return 0;
}

TEST(LensRoundTripConsole, ChangesAreRefusedWithTheirReasonOrSaveAndOpenAsTheyList) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string triplet = "\"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"";
    // The triplet with the model glass of one case on its third surface, and the air of the
    // lens written after that surface's glass, as a hand may edit a file.
    std::string late_air = tavo_test::read_file(std::filesystem::path(TAVO_INSTALL_DIR) /
                                                "public/len/cooke_triplet.len");
    const std::size_t flint = late_air.find("GLA SF2\n");
    ASSERT_NE(flint, std::string::npos);
    late_air.replace(flint, 8, "GLA \"M2\" 1.7 1.71 1.69\nPRE 0.9\nTEM 25\n");
    tree.write_file("late_air.len", late_air);
    // The triplet defining the model glass of surface 3 at its first wavelengths, then giving
    // the lens two alike, as a hand may edit a file; and a foreign file that does the same.
    std::string twin_after_glass = tavo_test::read_file(std::filesystem::path(TAVO_INSTALL_DIR) /
                                                        "public/len/cooke_triplet.len");
    const std::string first_wavelengths = "WV 0.58756 0.48613 0.65627\n";
    const std::string twin_wavelengths = "WV 0.5875618 0.5875618 48.61327 0.6562725 0.58756\n";
    const std::size_t wavelengths_at = twin_after_glass.find(first_wavelengths);
    ASSERT_NE(wavelengths_at, std::string::npos);
    twin_after_glass.replace(wavelengths_at, first_wavelengths.size(),
                             "WV 0.5875618 0.58756 48.61327 0.6562725 0.58756\n");
    const std::size_t third_glass = twin_after_glass.find("GLA SF2\n");
    ASSERT_NE(third_glass, std::string::npos);
    twin_after_glass.replace(third_glass, 8,
                             "GLA \"MC\" 1.5168 1.52237 1.51432\n" + twin_wavelengths);
    tree.write_file("twin_after_glass.len", twin_after_glass);
    // A title holding a semicolon and quotes, written after backslashes, before a whole focal
    // length larger than the lens could hold as its surface count.
    std::string quoted_title = tavo_test::read_file(std::filesystem::path(TAVO_INSTALL_DIR) /
                                                    "public/len/cooke_triplet.len");
    const std::size_t len_new = quoted_title.find("LEN NEW ");
    ASSERT_NE(len_new, std::string::npos);
    quoted_title.replace(len_new, quoted_title.find('\n', len_new) - len_new,
                         "LEN NEW \"RDM;LEN \\\"Cooke triplet\\\"\" 15603 8");
    tree.write_file("quoted_title.len", quoted_title);
    tree.write_file("twin_after_glass.lns",
                    "Twin\nSURFACE,1\nWV 0.5875618 0.58756 48.61327 0.6562725 0.58756\n"
                    "SURFACE,2\nGLASS,XA,1.5168,1.52237,1.51432\n" +
                        twin_wavelengths);
    // The triplet with a catalogue glass's name and indices on its fifth surface, and with a
    // glass behind its image surface.
    const std::string shipped = tavo_test::read_file(std::filesystem::path(TAVO_INSTALL_DIR) /
                                                     "public/len/cooke_triplet.len");
    std::string named_model = shipped;
    const std::size_t fifth = named_model.find("NXT  // SRF 5\nAIR \n");
    ASSERT_NE(fifth, std::string::npos);
    named_model.replace(fifth, 19, "NXT  // SRF 5\nGLA \"N-LAK9\" 1.6 1.6 1.6\n");
    tree.write_file("named_model.len", named_model);
    std::string image_glass = shipped;
    const std::size_t image = image_glass.find("NXT  // SRF 8\nAIR \n");
    ASSERT_NE(image, std::string::npos);
    image_glass.replace(image, 19, "NXT  // SRF 8\nGLA N-SF6\n");
    tree.write_file("image_glass.len", image_glass);
    // The triplet with a line of its own added at the end of a surface, as a hand may add it.
    const auto with_line = [](std::string file, const std::string& before,
                              const std::string& line) {
        const std::size_t at = file.find(before);
        return at == std::string::npos ? std::string() : file.insert(at, line);
    };
    const std::string triplet_file = tavo_test::read_file(std::filesystem::path(TAVO_INSTALL_DIR) /
                                                          "public/len/cooke_triplet.len");
    const std::string object_aperture = with_line(triplet_file, "NXT  // SRF 1\n", "AP\n");
    const std::string drawing_seven = with_line(triplet_file, "NXT  // SRF 3\n", "DRW 7\n");
    ASSERT_FALSE(object_aperture.empty() || drawing_seven.empty());
    tree.write_file("object_aperture.len", object_aperture);
    tree.write_file("drawing_seven.len", drawing_seven);
    const std::string listing = "LEN -1\nlist_special 0 0 0 0\nlist_conditions 0\n";
    std::string lines = "open " + triplet + "\nsave_as " + folder + " base\n" + mark("base") +
                        listing + mark("base-end");
    for (std::size_t k = 0; k < cases().size(); ++k) {
        const std::string id = std::to_string(k);
        std::string typed = cases()[k].lines;
        for (std::size_t at = typed.find('@'); at != std::string::npos; at = typed.find('@'))
            typed.replace(at, 1, folder);
        lines += "open " + folder + " base no\n" + mark("in" + id) + typed + mark("entered" + id) +
                 "save_as " + folder + " a" + id + "\n" + mark("listing" + id) + listing +
                 mark("saved" + id) + "open " + folder + " a" + id + " no\n" + mark("opened" + id) +
                 listing + mark("listed" + id) + "save_as " + folder + " b" + id + "\n";
    }
    // A stop and reference surface the lens still has: the spot sizes trace.
    lines += "open " + folder + " a" +
             std::to_string(index_of("reference surface past the image in a block")) + " no\n" +
             mark("spots") + "spot_sizes 3\n" + mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;

    const std::string base_body = file_body(tree.base() / "base.len");
    const std::string base_listing = tavo_test::shown_between(shown, "==base==\n", "==base-end==");
    ASSERT_GT(base_listing.size(), 1000u);
    for (std::size_t k = 0; k < cases().size(); ++k) {
        const Case& c = cases()[k];
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(k);
        const std::string said =
            tavo_test::shown_between(shown, "==in" + id + "==\n", "==entered" + id + "==");
        const std::string a = file_body(tree.base() / ("a" + id + ".len"));
        const std::string before =
            tavo_test::shown_between(shown, "==listing" + id + "==\n", "==saved" + id + "==");
        const std::string opening =
            tavo_test::shown_between(shown, "==saved" + id + "==\n", "==opened" + id + "==");
        const std::string after =
            tavo_test::shown_between(shown, "==opened" + id + "==\n", "==listed" + id + "==");
        if (c.refusal[0] != '\0') {
            EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
            if (c.kept == nullptr) {
                EXPECT_EQ(a, base_body);
                EXPECT_EQ(before, base_listing);
            } else {
                const std::string kept = std::to_string(index_of(c.kept));
                EXPECT_EQ(a, file_body(tree.base() / ("a" + kept + ".len")));
                EXPECT_EQ(before, tavo_test::shown_between(shown, "==listing" + kept + "==\n",
                                                           "==saved" + kept + "=="));
            }
        } else {
            EXPECT_EQ(said.find("Error"), std::string::npos) << said;
        }
        EXPECT_EQ(opening.find("Error"), std::string::npos) << opening;
        EXPECT_EQ(after, before);
        EXPECT_EQ(file_body(tree.base() / ("b" + id + ".len")), a);
    }

    // The same glasses in the same air are the same lens, whatever order its lines came in.
    const std::pair<const char*, const char*> same_lens[] = {
        {"model glass at a temperature", "temperature after a model glass"},
        {"model glass at a temperature", "temperature and model glass in a block"},
        {"model glass of indices in thin air", "air after a model glass of indices"},
        {"model glass of indices in thin air", "air after the glasses in a file"},
        {"catalogue glass in thin air", "thin air before a catalogue glass"},
        {"catalogue name with an index", "catalogue name with an index at the current surface"},
        {"catalogue name with an index", "catalogue name with an index in a block"},
        {"catalogue name with an index", "catalogue name with indices in a file"},
        {"model glass not interpolated, then wavelengths made alike in a block",
         "model glass not interpolated, then wavelengths made alike in a file"},
    };
    for (const auto& [first, second] : same_lens) {
        SCOPED_TRACE(std::string(first) + " / " + second);
        const std::string one = std::to_string(index_of(first));
        const std::string other = std::to_string(index_of(second));
        EXPECT_EQ(file_body(tree.base() / ("a" + one + ".len")),
                  file_body(tree.base() / ("a" + other + ".len")));
        EXPECT_EQ(
            tavo_test::shown_between(shown, "==listing" + one + "==\n", "==saved" + one + "=="),
            tavo_test::shown_between(shown, "==listing" + other + "==\n",
                                     "==saved" + other + "=="));
    }
    // The air of the lens reached the glass of indices: relative to thinner, warmer air its
    // indices are higher than those typed.
    const std::string thin = std::to_string(index_of("model glass of indices in thin air"));
    const std::string thin_listing =
        tavo_test::shown_between(shown, "==listing" + thin + "==\n", "==saved" + thin + "==");
    EXPECT_NE(thin_listing.find("M2            1.7000"), std::string::npos) << thin_listing;
    EXPECT_EQ(thin_listing.find("M2            1.700000"), std::string::npos) << thin_listing;

    // The model glasses and the catalogue glasses of one name side by side, each with its
    // own indices; a glass two surfaces name written on both.
    auto listed = [&](const char* name) {
        const std::string k = std::to_string(index_of(name));
        return tavo_test::shown_between(shown, "==listing" + k + "==\n", "==saved" + k + "==");
    };
    auto saved = [&](const char* name) {
        return file_body(tree.base() / ("a" + std::to_string(index_of(name)) + ".len"));
    };
    EXPECT_NE(listed("catalogue name with an index")
                  .find("  5      N-LAK9        1.600000    1.600000    1.600000"),
              std::string::npos);
    EXPECT_NE(saved("catalogue name with an index").find("GLA \"N-LAK9\" 1.6 1.6 1.6\n"),
              std::string::npos);
    const std::string beside = listed("catalogue name with an index beside that glass");
    EXPECT_NE(beside.find("  3      SF2           1.6"), std::string::npos) << beside;
    EXPECT_NE(beside.find("  6      SF2           1.700000    1.700000"), std::string::npos)
        << beside;
    const std::string twice = saved("model glass named again with its index");
    const std::size_t first_glass = twice.find("GLA \"N-SF6\" 5.0 5.0 5.0\n");
    ASSERT_NE(first_glass, std::string::npos) << twice;
    EXPECT_NE(twice.find("GLA \"N-SF6\" 5.0 5.0 5.0\n", first_glass + 1), std::string::npos)
        << twice;
    const std::string own = listed("index of a model glass two surfaces name");
    EXPECT_NE(own.find("  2      N-SF6         5.000000    5.000000    5.000000"),
              std::string::npos)
        << own;
    EXPECT_NE(own.find("  4      GLASS4        1.700000    5.000000    5.000000"),
              std::string::npos)
        << own;
    // A model glass whose indices cannot be interpolated at the lens wavelengths takes its
    // defining values; the catalogue glass of its name keeps its own.
    const std::string stand_in =
        listed("model glass of no indices here beside the catalogue glass");
    EXPECT_NE(stand_in.find("  2      N-SF6         1.500000    0.100000    1.500000"),
              std::string::npos)
        << stand_in;
    EXPECT_NE(stand_in.find("  4      N-SF6         2.0"), std::string::npos) << stand_in;
    EXPECT_NE(saved("image surface on a glass").find("NXT  // SRF 6\nAIR \nRD "),
              std::string::npos);
    EXPECT_NE(saved("glass before the lens grows beyond it").find("NXT  // SRF 8\nGLA N-SF6\n"),
              std::string::npos);
    // A model glass of values at wavelengths the lens no longer has, not interpolated at its
    // new ones, has one index at the wavelength the lens now holds twice (its first two
    // places), the later value, on every way the wavelengths came; and its file says so.
    const std::pair<const char*, const char*> alike[] = {
        {"model glass not interpolated, then wavelengths made alike in a block",
         "  3      MC            1.522370    1.522370    1.514320"},
        {"model glass of first index 1 not interpolated, then wavelengths made alike",
         "  3      ME            1.522370    1.522370    1.514320"},
        {"model glass not interpolated, then a wavelength made alike in the language",
         "  3      MC            1.522370    1.522370    1.514320"},
        {"model glass not interpolated, then wavelengths made alike in a file",
         "  3      MC            1.522370    1.522370    1.514320"},
        {"model glass not interpolated, then wavelengths made alike in a foreign file",
         "  1      XA1           1.522370    1.522370    1.514320"},
    };
    for (const auto& [name, row] : alike) {
        SCOPED_TRACE(name);
        EXPECT_NE(listed(name).find(row), std::string::npos) << listed(name);
        EXPECT_NE(saved(name).find(" 1.52237 1.52237 1.51432 1.0 1.0\n"), std::string::npos)
            << saved(name);
    }
    const std::string added = listed("model glass not interpolated, then a wavelength added");
    EXPECT_NE(added.find("  3      MD            1.516800    1.522370    1.000000    0.989337      "
                         "--    \n                       1.000000\n"),
              std::string::npos)
        << added;
    // Not interpolated at the new wavelengths, a glass lists its defining values, not the
    // indices it had at the wavelengths before (1.019232 at 0.7).
    const std::string stale =
        listed("model glass interpolated, then not at a wavelength of the language");
    EXPECT_NE(stale.find("  3      MF            1.500000    1.900000    1.200000"),
              std::string::npos)
        << stale;

    // The object at the first surface is written as such, and a lens of no power has no focal
    // length in its first line.
    EXPECT_NE(tavo_test::read_file(tree.base() / "a0.len").find("// SRF 0\nAIR \nTH   0.0\n"),
              std::string::npos);
    const std::string afocal = tavo_test::read_file(
        tree.base() / ("a" + std::to_string(index_of("lens of no power")) + ".len"));
    EXPECT_NE(afocal.find("LEN NEW \"Afocal\" 0 3\n"), std::string::npos) << afocal;
    // A field angle of 0 is on axis, and the program says so.
    const std::string zero_field = std::to_string(index_of("field angle 0"));
    const std::string on_axis = tavo_test::shown_between(shown, "==in" + zero_field + "==\n",
                                                         "==entered" + zero_field + "==");
    EXPECT_NE(on_axis.find("A field angle of 0 is on axis"), std::string::npos) << on_axis;
    // A spline point typed out of order is kept, and the lens says its profile is not taken yet.
    const std::string spline = std::to_string(index_of("spline point out of order"));
    const std::string pointed =
        tavo_test::shown_between(shown, "==in" + spline + "==\n", "==entered" + spline + "==");
    EXPECT_NE(pointed.find("The spline radii of surface 3 do not increase"), std::string::npos)
        << pointed;
    // A line of the block that would leave the stop outside the lens is refused (IMS, at its
    // line) or gives way at END (AST), which says which: the stop and the image surface stay as
    // they were.
    const struct {
        const char* name;
        const char* said;
    } stops[] = {
        {"image surface before the stop in a block",
         "The image surface cannot be 1: the aperture stop, surface 5, would no longer lie inside "
         "the lens. Move the stop (AST) first"},
        {"stop past the image in a block",
         "AST 9 is not taken: the aperture stop must lie before the image surface, surface 8. The "
         "stop stays surface 5"},
    };
    for (const auto& stop : stops) {
        const std::string id = std::to_string(index_of(stop.name));
        EXPECT_NE(tavo_test::shown_between(shown, "==in" + id + "==\n", "==entered" + id + "==")
                      .find(stop.said),
                  std::string::npos)
            << stop.name;
    }
    // What END takes off past the image surface, it says.
    const struct {
        const char* name;
        const char* said;
    } cut_off[] = {
        {"image surface before a variable in a block",
         "The image surface is surface 6: the variables of the surfaces beyond it are dropped "
         "(1)"},
        {"image surface inside a group in a block",
         "IMS 6 falls inside a group: the image surface is surface 8"},
    };
    for (const auto& c : cut_off) {
        const std::string id = std::to_string(index_of(c.name));
        EXPECT_NE(tavo_test::shown_between(shown, "==in" + id + "==\n", "==entered" + id + "==")
                      .find(c.said),
                  std::string::npos)
            << c.name;
    }
    EXPECT_NE(
        tavo_test::read_file(
            tree.base() /
            ("a" + std::to_string(index_of("image surface before the stop in a block")) + ".len"))
            .find("\nEND  8\n"),
        std::string::npos);
    const std::string spots = tavo_test::shown_between(shown, "==spots==\n", "==done==");
    EXPECT_EQ(spots.find("Error"), std::string::npos) << spots;
    EXPECT_EQ(spots.find("did not converge"), std::string::npos) << spots;
}

}  // namespace
}  // namespace lens_round_trip

namespace lens_round_trip {
namespace {

// Lens files damaged or edited by hand: a lens cut short (its END line gone, or the file cut in
// the middle of a line) is read as far as it goes, and the program says so and leaves no lens
// entry open behind it (a beam radius typed next sets the lens up at once); a surface line
// refused keeps the surfaces after it in their places. What is opened saves and opens again as
// it lists.
TEST(LensRoundTripConsole, DamagedFilesOpenAsFarAsTheyGoAndSaveAsTheyList) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string triplet = tavo_test::read_file(std::filesystem::path(TAVO_INSTALL_DIR) /
                                                     "public/len/cooke_triplet.len");
    ASSERT_NE(triplet.find("\nEND "), std::string::npos);
    const std::size_t third = triplet.find("NXT  // SRF 3\n");
    ASSERT_NE(third, std::string::npos);
    struct Damage {
        const char* name;
        std::string text;
        const char* said;  // what opening it says
    };
    const Damage damages[] = {
        {"no_end", triplet.substr(0, triplet.find("\nEND ") + 1),
         "The lens file ends inside the block begun at line"},
        {"cut", triplet.substr(0, third + 5), "The lens file ends inside the block begun at line"},
        {"bad_surface",
         triplet.substr(0, third) + "SRF 40 5 \"nosuch\" 0\n" +
             triplet.substr(third + std::string("NXT  // SRF 3\n").size()),
         "Glass NOSUCH is in no catalogue"},
    };
    const std::string listing = "LEN -1\nlist_special 0 0 0 0\n";
    std::string lines;
    for (const Damage& d : damages) {
        tree.write_file(std::string(d.name) + ".len", d.text);
        const std::string n = d.name;
        lines += mark("in" + n) + "open " + folder + " " + n + " no\n" + mark("typed" + n) +
                 "ebr 2\npar_setup\n" + mark("listing" + n) + listing + mark("saved" + n) +
                 "save_as " + folder + " a_" + n + "\n" + "open " + folder + " a_" + n + " no\n" +
                 mark("opened" + n) + listing + mark("listed" + n) + "save_as " + folder + " b_" +
                 n + "\n";
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const std::string n = d.name;
        const std::string opening =
            tavo_test::shown_between(shown, "==in" + n + "==\n", "==typed" + n + "==");
        EXPECT_NE(opening.find(d.said), std::string::npos) << opening;
        // The beam radius of 2 sets the lens up: the image-space aperture is that of f/25, not
        // the triplet's f/3.5 that a lens entry left open would keep.
        const std::string typed =
            tavo_test::shown_between(shown, "==typed" + n + "==\n", "==listing" + n + "==");
        EXPECT_EQ(typed.find("3.465144"), std::string::npos) << typed;
        EXPECT_EQ(typed.find("Error"), std::string::npos) << typed;
        const std::string before =
            tavo_test::shown_between(shown, "==listing" + n + "==\n", "==saved" + n + "==");
        const std::string after =
            tavo_test::shown_between(shown, "==opened" + n + "==\n", "==listed" + n + "==");
        const std::string reopening =
            tavo_test::shown_between(shown, "==saved" + n + "==\n", "==opened" + n + "==");
        EXPECT_EQ(reopening.find("TAVO LT:"), std::string::npos) << reopening;
        EXPECT_EQ(after, before);
        EXPECT_EQ(file_body(tree.base() / ("b_" + n + ".len")),
                  file_body(tree.base() / ("a_" + n + ".len")));
    }
    // The refused surface line kept the surfaces after it in their places: the triplet's eight.
    EXPECT_NE(tavo_test::read_file(tree.base() / "a_bad_surface.len").find("\nEND  8\n"),
              std::string::npos);
}

// A glass given by three values as they stand (index, a second index, a third other than 0)
// keeps them at their places when the wavelengths are entered again or grow, and its file gives
// the same glass back.
TEST(LensRoundTripConsole, AnIndexAndAbbeGlassGivenWholeKeepsItsValues) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string lines = "open \"" TAVO_INSTALL_DIR
                              "/public/len\" cooke_triplet no\n"
                              "gla mod 3 MY 1.6 1.62 1.61\nWV 0.58756 0.48613 0.65627\nWW 1 1 1\n"
                              "WV 0.58756 0.48613 0.65627 0.5\n" +
                              mark("listing") + "list_indices\n" + mark("saved") + "save_as " +
                              folder + " g\nopen " + folder + " g no\n" + mark("opened") +
                              "list_indices\n" + mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    const std::string before = tavo_test::shown_between(run.shown, "==listing==\n", "==saved==");
    const std::string after = tavo_test::shown_between(run.shown, "==opened==\n", "==done==");
    EXPECT_NE(before.find(" MY            1.600000    1.620000    1.610000"), std::string::npos)
        << before;
    EXPECT_EQ(after, before);
}

// A mirror takes any name that begins as a mirror's ("RFHK7", "RFL"), and its file gives that
// name back, as the listing shows it.
TEST(LensRoundTripConsole, AMirrorKeepsTheNameItWasGiven) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string listing = "list_radii\n";
    const std::string lines =
        "LEN NEW \"M\" 0 5\nNXT\nRD -100\nTH -20\nGLA RFHK7\nNXT\nRD 100\nTH 20\nGLA RFL\nNXT\n"
        "RD -100\nTH -20\nGLA REFL_HATCH\nNXT\nEND\n" +
        mark("listing") + listing + mark("saved") + "save_as " + folder + " m\nopen " + folder +
        " m no\n" + mark("opened") + listing + mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    const std::string before = tavo_test::shown_between(run.shown, "==listing==\n", "==saved==");
    const std::string after = tavo_test::shown_between(run.shown, "==opened==\n", "==done==");
    for (const char* name : {"RFHK7", "RFL", "REFL_HATCH"}) {
        EXPECT_NE(before.find(std::string(" ") + name + " "), std::string::npos) << before;
    }
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace lens_round_trip

namespace lens_round_trip {
namespace {

// A lens block is a lens file typed: a line of it that is refused, or whose glass no catalogue
// holds, does in the block what it does in the file, and the lens typed lists and saves as the
// lens read. The surface line refused still ends its surface, so that the stop stays on surface
// 3 and the image on 7.
TEST(LensRoundTripConsole, ABlockTypedIsItsLensFileRead) {
    const std::string cooke =
        "LEN NEW \"Cooke\"\nEBR 6.25\nANG 20\nNXT\nSRF 21.48 2 N-SK16 10\n"
        "SRF -124.1 5.26 AIR 10\nAST\nSRF -19.1 1.25 N-F2 8\nSRF 22 4.69 AIR 8\n"
        "SRF 328.9 2.25 N-SK16 10\nSRF -16.7 43 AIR 10\nEND\n";
    const struct {
        const char* name;
        const char* line;     // of the triplet's block
        const char* instead;  // what takes its place
        const char* said;     // what the block and the file say
    } variants[] = {
        {"glass", "SRF 21.48 2 N-SK16 10", "SRF 21.48 2 N-SK16X 10",
         "Glass N-SK16X is in no catalogue: surface 1 is air"},
        {"radius", "SRF 21.48 2 N-SK16 10", "SRF 1e-50 2 N-SK16 10",
         "The radius 1e-50 is not taken"},
        {"number", "SRF 21.48 2 N-SK16 10", "SRF 21.48 2 N-SK16 1e200", "1e200"},
        {"field", "ANG 20", "ANG 0.0", "A field angle of 0 is on axis"},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string listing = "LEN -1\nlist_special 0 0 0 0\n";
    std::string lines;
    for (const auto& v : variants) {
        std::string block = cooke;
        const std::size_t at = block.find(v.line);
        ASSERT_NE(at, std::string::npos) << v.name;
        block.replace(at, std::strlen(v.line), v.instead);
        tree.write_file(std::string(v.name) + ".len", "// TAVO 5.40 0 0 0\n" + block);
        const std::string n = v.name;
        lines += mark("typing" + n) + block + mark("typed" + n) + listing + mark("listed" + n) +
                 "save_as " + folder + " t_" + n + "\n" + mark("opening" + n) + "open " + folder +
                 " " + n + " no\n" + mark("opened" + n) + listing + mark("read" + n) + "save_as " +
                 folder + " f_" + n + "\n";
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string n = v.name;
        const std::string typing =
            tavo_test::shown_between(shown, "==typing" + n + "==\n", "==typed" + n + "==");
        const std::string opening =
            tavo_test::shown_between(shown, "==opening" + n + "==\n", "==opened" + n + "==");
        EXPECT_NE(typing.find(v.said), std::string::npos) << typing;
        EXPECT_NE(opening.find(v.said), std::string::npos) << opening;
        const std::string typed =
            tavo_test::shown_between(shown, "==typed" + n + "==\n", "==listed" + n + "==");
        ASSERT_GT(typed.size(), 1000u);
        EXPECT_EQ(typed,
                  tavo_test::shown_between(shown, "==opened" + n + "==\n", "==read" + n + "=="));
        const std::string saved = file_body(tree.base() / ("t_" + n + ".len"));
        EXPECT_EQ(saved, file_body(tree.base() / ("f_" + n + ".len")));
        EXPECT_NE(saved.find("AP  8.0\nAST \nNXT  // SRF 4\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\nEND  7\n"), std::string::npos) << saved;
    }
    // The surface whose glass no catalogue holds is air, and has the rest of its line.
    EXPECT_NE(tavo_test::shown_between(shown, "==typedglass==\n", "==listedglass==")
                  .find("  1     21.480000      2.000000     10.000000             AIR"),
              std::string::npos);
}

}  // namespace
}  // namespace lens_round_trip

namespace lens_round_trip {
namespace {

// A lens file gives back the very curvature the lens held, to the last bit: as a radius where
// one reads back to it, else as the curvature itself (0.0301 is no reciprocal of a number a
// file can write, nor is the greatest curvature a lens holds); plain, fixed and fixed for the
// optimiser alike.
TEST(LensRoundTripConsole, CurvaturesOpenAsTheLensHeldThem) {
    const char* const entries[] = {
        "rd 37.4 2\n",
        "rd 3 2\n",
        "cv 0.0301 2\n",
        "cv -0.0123 2\n",
        "cv 9.999999e39 2\n",
        "cv -1e40 2\n",
        "cv 1e-100 2\n",
        "LEN\ngto 2\ncvf 0.0301\nEND\n",
        "LEN\ngto 2\nctf -0.0123\nEND\n",
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string triplet = "\"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"";
    const std::string curvature = "printf \"%.17g\\n\", cv[2]\n";
    std::string lines;
    for (std::size_t k = 0; k < std::size(entries); ++k) {
        const std::string id = std::to_string(k);
        lines += "open " + triplet + " no\n" + entries[k] + mark("held" + id) + curvature +
                 mark("saving" + id) + "save_as " + folder + " c" + id + "\nopen " + folder + " c" +
                 id + " no\n" + mark("read" + id) + curvature + mark("end" + id);
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;
    for (std::size_t k = 0; k < std::size(entries); ++k) {
        SCOPED_TRACE(entries[k]);
        const std::string id = std::to_string(k);
        const std::string held =
            tavo_test::shown_between(shown, "==held" + id + "==\n", "==saving" + id + "==");
        const std::string read =
            tavo_test::shown_between(shown, "==read" + id + "==\n", "==end" + id + "==");
        EXPECT_NE(held.find_first_of("123456789"), std::string::npos) << held;
        EXPECT_EQ(read, held);
    }
    // A radius that gives the curvature back is written as the radius typed.
    EXPECT_NE(tavo_test::read_file(tree.base() / "c0.len").find("\nRD   37.4\n"),
              std::string::npos);
}

}  // namespace
}  // namespace lens_round_trip
