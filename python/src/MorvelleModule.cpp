// morvelle._morvelle: the Python module on libmorvelle's C interface. Text is str in and str out;
// conversions run without the GIL, so threads convert at once; a bad configuration raises
// ValueError.

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <structmember.h>

#include "ConvertedText.h"
#include "GilReleased.h"
#include "Owned.h"
#include "Shares.h"
#include "StrPath.h"
#include "StrUtf8.h"
#include "Utf8Str.h"
#include "morvelle.h"

#include <memory>
#include <optional>
#include <vector>

namespace
{

// Lets a Reference give back its Python reference on every return path; that needs the GIL, so a
// Reference must not end inside a GilReleased block.
struct PythonRelease {
    void operator()(PyObject *object) const { Py_XDECREF(object); }
};
using Reference = std::unique_ptr<PyObject, PythonRelease>;

// Both types are set by PyInit__morvelle(), which takes an extra reference for these pointers, so
// they stay valid even if the names are deleted from the module.
PyTypeObject *markType = nullptr;
PyTypeObject *conversionType = nullptr;

// Raises the library's message: ValueError for what the caller gave (a configuration, a
// conversion without records), MemoryError when memory ran out, RuntimeError otherwise.
PyObject *raiseFailure(char *error)
{
    // Takes over the message, which is freed on return. Its code must be read and its text handed
    // to Python before that.
    const Owned<char> owned(error);
    const int code = morvelle_error_code(error);
    PyObject *type = code == MORVELLE_ERROR_OUT_OF_MEMORY ? PyExc_MemoryError
                     : code == MORVELLE_ERROR_INTERNAL    ? PyExc_RuntimeError
                                                          : PyExc_ValueError;
    PyErr_SetString(type, error ? error : "libmorvelle failed without a message");
    return nullptr;
}

// An instance of morvelle.Converter. ob_base must stay the first member, since Python's PyObject
// pointer is cast to this struct and back. PyType_GenericNew fills the rest with zeros, so
// `converter` is null until converterInit() succeeds.
struct ConverterObject {
    PyObject ob_base;
    morvelle_converter *converter;
    int threads; // for a long text's UTF-8 and str, with parallel=True
};

morvelle_converter *converterOf(PyObject *self)
{
    return reinterpret_cast<ConverterObject *>(self)->converter;
}

// Runs `call(utf8, length, &error)` of the library on the text's UTF-8 (see StrUtf8) without the
// GIL, and hands what it returned to `make` with the GIL; a failure raises its message.
template <typename Call, typename Make>
PyObject *callOnText(PyObject *text, int threads, Call &&call, Make &&make)
{
    if (!PyUnicode_Check(text)) {
        PyErr_Format(PyExc_TypeError, "expected str, not %.100s", Py_TYPE(text)->tp_name);
        return nullptr;
    }
    // Needs the GIL, as does whatever else may raise. The caller's reference to `text` keeps the
    // str alive while the GIL is released further down.
    StrUtf8 utf8(text, threads);
    if (!utf8.ok())
        return nullptr;
    char *error = nullptr;
    // Empty means that the library was not called yet; a value that tests false means that it was
    // called and failed. The two cases part ways below.
    std::optional<decltype(call(nullptr, 0, &error))> result;
    {
        const GilReleased released;
        // Decoding that is still pending is done here, without the GIL. Where it fails, the call
        // is skipped and `result` stays empty.
        if (!utf8.pending() || utf8.decode())
            result.emplace(call(utf8.data(), utf8.size(), &error));
    }
    if (!result) { // a surrogate, or no memory or thread: CPython's encoder, which may raise
        if (!utf8.encodeByPython())
            return nullptr;
        // The encoder above needed the GIL; the library's call does not, so the GIL is released a
        // second time just for it.
        const GilReleased released;
        result.emplace(call(utf8.data(), utf8.size(), &error));
    }
    if (!*result)
        return raiseFailure(error);
    // The result still lives in this function while `make` reads it, so `make` may use pointers
    // into it but must copy what it returns.
    return make(*result);
}

// A call that returns UTF-8 text and its length, which the library allocated.
template <typename Call> PyObject *textCall(PyObject *text, Call &&call)
{
    // Shared by the two lambdas below: the library's call writes it, and the second reads it once
    // the call has succeeded.
    size_t length = 0;
    return callOnText(
        text, 1,
        [&](const char *input, size_t size, char **error) {
            return Owned<char>(call(input, size, &length, error));
        },
        [&](const Owned<char> &output) { return strOfUtf8(output.get(), length, 1); });
}

// Used by Converter.convert() and by the module's convert(), so both write to the calling thread's
// one kept buffer. Nothing that could convert again on this thread may run between the conversion
// and the str made from it.
PyObject *convertWith(morvelle_converter *converter, int threads, PyObject *text)
{
    return callOnText(
        text, threads,
        [&](const char *input, size_t size, char **error) {
            return convertIntoKept(converter, input, size, error);
        },
        [&](const ConvertedText &output) {
            PyObject *result = strOfUtf8(output.bytes, output.size, threads);
            // Only after strOfUtf8(), because output.bytes may point into the buffer released
            // here. It also runs when making the str failed.
            releaseKeptOutputIfLarge();
            return result;
        });
}

// The file system's bytes of each path in `folders` (str or os.PathLike), kept alive by `kept`.
bool folderNames(PyObject *folders, std::vector<Reference> &kept, std::vector<const char *> &names)
{
    // An argument left out is no error: there are just no folders to add.
    if (!folders)
        return true;
    PyObject *iterator = PyObject_GetIter(folders);
    if (!iterator)
        return false;
    // Each folder is a new reference, dropped as soon as it is converted. The bytes object made
    // from it is a separate one.
    while (PyObject *folder = PyIter_Next(iterator)) {
        PyObject *bytes = nullptr;
        const int converted = PyUnicode_FSConverter(folder, &bytes);
        Py_DECREF(folder);
        if (!converted) {
            Py_DECREF(iterator);
            return false;
        }
        // The name points into the bytes object, not into the vector, so it stays valid when
        // `kept` grows and moves its references. `kept` must live as long as `names` is used.
        kept.emplace_back(bytes);
        names.push_back(PyBytes_AS_STRING(bytes));
    }
    Py_DECREF(iterator);
    // PyIter_Next() returns null both at the end and when the iterator raised; only the error
    // indicator tells them apart.
    return !PyErr_Occurred();
}

int converterInit(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"conversion", "include_tofu_risk_dictionaries",
                                     "search_folders", "parallel", nullptr};
    PyObject *nameObject = nullptr;
    int tofuRisk = 0;
    PyObject *folders = nullptr;
    int parallel = 0;
    // The names after $ can be given by keyword only. If a later argument is bad, Python calls
    // PyUnicode_FSConverter again to release the bytes it made, so nameObject is owned here only
    // after success.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O&$pOp:Converter",
                                     const_cast<char **>(keywords), PyUnicode_FSConverter,
                                     &nameObject, &tofuRisk, &folders, &parallel))
        return -1;
    const Reference nameBytes(nameObject);
    const char *name = nameObject ? PyBytes_AS_STRING(nameObject) : "s2t";
    std::vector<Reference> kept;
    std::vector<const char *> names;
    if (!folderNames(folders, kept, names))
        return -1;
    // The library gets no count, so a null pointer ends the list, and it is there even without
    // folders.
    names.push_back(nullptr);
    const unsigned flags = (tofuRisk ? MORVELLE_OPEN_TOFU_RISK_DICTIONARIES : 0u) |
                           (parallel ? MORVELLE_OPEN_PARALLEL : 0u);
    char *error = nullptr;
    morvelle_converter *opened = nullptr;
    {
        // `name` and `names` stay readable without the GIL because nameBytes and `kept` hold the
        // bytes objects until this function returns.
        const GilReleased released; // a configuration file is read and compiled
        opened = morvelle_open_with(name, flags, names.data(), &error);
    }
    if (!opened) {
        raiseFailure(error);
        return -1;
    }
    ConverterObject *object = reinterpret_cast<ConverterObject *>(self);
    // Reached only after the new converter was opened, so a second __init__ that fails leaves the
    // object with the converter it had.
    morvelle_close(object->converter); // __init__ called again
    object->converter = opened;
    // The library learns of parallel=True by its flag; this count is for the steps between str and
    // UTF-8 on either side of the conversion.
    object->threads = parallel ? usableThreads() : 1;
    return 0;
}

// An instance of a type made by PyType_FromSpec() holds a reference to that type. The type is read
// before the object's memory goes and released after it, since tp_free is looked up in it.
void converterDealloc(PyObject *self)
{
    PyTypeObject *type = Py_TYPE(self);
    morvelle_close(converterOf(self));
    type->tp_free(self);
    Py_DECREF(type);
}

// False for an object made by Converter.__new__() alone, or one whose only __init__ raised. Each
// method that passes the converter to the library asks this first.
bool requireOpen(PyObject *self)
{
    if (converterOf(self))
        return true;
    PyErr_SetString(PyExc_ValueError, "the Converter was not initialized");
    return false;
}

PyObject *converterConvert(PyObject *self, PyObject *text)
{
    if (!requireOpen(self))
        return nullptr;
    return convertWith(converterOf(self), reinterpret_cast<ConverterObject *>(self)->threads, text);
}

// Code points from the start of `bytes` to `offset`, counted on from an earlier place.
struct CodePointCounter {
    // Turns byte offsets of UTF-8 into str indices. The count goes forward only, so offsets must
    // be asked for in ascending order; in return the text is read once for all marks, not once for
    // each.
    const char *bytes;
    size_t byteAt = 0;
    Py_ssize_t codePoints = 0;

    Py_ssize_t at(size_t offset)
    {
        // Bytes of the form 10xxxxxx continue a character and are not counted. For a one-byte
        // character followed by a three-byte one, offset 4 gives 2.
        for (; byteAt < offset; ++byteAt)
            codePoints += (static_cast<unsigned char>(bytes[byteAt]) & 0xC0) != 0x80;
        return codePoints;
    }
};

// Moves the shared counter on, so marks must be made in the order of their offsets.
PyObject *newMark(const morvelle_mark &mark, CodePointCounter &counter)
{
    PyObject *candidates = PyTuple_New(static_cast<Py_ssize_t>(mark.candidate_count));
    if (!candidates)
        return nullptr;
    for (size_t k = 0; k < mark.candidate_count; ++k) {
        PyObject *candidate = PyUnicode_FromString(mark.candidates[k]);
        if (!candidate) {
            Py_DECREF(candidates);
            return nullptr;
        }
        // The tuple takes over the reference, so dropping the tuple after a later failure also
        // frees the candidates already in it.
        PyTuple_SET_ITEM(candidates, static_cast<Py_ssize_t>(k), candidate);
    }
    // The start must be asked for before the end. After one three-byte character, a mark at offset
    // 3 of length 3 runs from index 1 to 2.
    const Py_ssize_t start = counter.at(mark.offset);
    const Py_ssize_t end = counter.at(mark.offset + mark.length);
    PyObject *result = PyStructSequence_New(markType);
    if (!result) {
        Py_DECREF(candidates);
        return nullptr;
    }
    PyStructSequence_SET_ITEM(result, 0, PyLong_FromSsize_t(start));
    PyStructSequence_SET_ITEM(result, 1, PyLong_FromSsize_t(end));
    // The reference to the tuple passes to the mark here; until then each failure has to drop it
    // by hand.
    PyStructSequence_SET_ITEM(result, 2, candidates);
    return result;
}

// Makes Python objects of the library's result, copying its text and candidates, so `marked` can
// be freed on return.
PyObject *markedResult(const morvelle_marked_text &marked)
{
    PyObject *text = strOfUtf8(marked.text, marked.length, 1);
    // Null when either object could not be made, so one check covers both, and `text` may be null
    // there.
    PyObject *marks = text ? PyList_New(static_cast<Py_ssize_t>(marked.mark_count)) : nullptr;
    if (!marks) {
        Py_XDECREF(text);
        return nullptr;
    }
    CodePointCounter counter{marked.text};
    for (size_t k = 0; k < marked.mark_count; ++k) {
        PyObject *mark = newMark(marked.marks[k], counter);
        if (!mark) {
            Py_DECREF(text);
            Py_DECREF(marks);
            return nullptr;
        }
        PyList_SET_ITEM(marks, static_cast<Py_ssize_t>(k), mark);
    }
    // N passes both references on to the tuple; O would add its own and leave these two without an
    // owner.
    return Py_BuildValue("(NN)", text, marks);
}

PyObject *converterAmbiguities(PyObject *self, PyObject *text)
{
    if (!requireOpen(self))
        return nullptr;
    return callOnText(
        text, 1,
        [&](const char *input, size_t size, char **error) {
            // Only plain C data is touched without the GIL: `self` is read for its pointer, and
            // its reference count is left alone.
            return Owned<morvelle_marked_text>(
                morvelle_convert_marked(converterOf(self), input, size, error));
        },
        [](const Owned<morvelle_marked_text> &marked) { return markedResult(*marked); });
}

PyObject *converterRecords(PyObject *self, PyObject *text)
{
    if (!requireOpen(self))
        return nullptr;
    // The lambda gives the library's raw pointer; textCall() wraps it, so it is freed after the
    // str is made or when making it fails.
    return textCall(text, [&](const char *input, size_t size, size_t *length, char **error) {
        return morvelle_ambiguity_records(converterOf(self), input, size, length, error);
    });
}

PyObject *converterName(PyObject *self, void *)
{
    if (!requireOpen(self))
        return nullptr;
    // Decodes as the file system does, the counterpart of the encoding that converterInit() asks
    // for, because the name can be a path.
    return PyUnicode_DecodeFSDefault(morvelle_converter_name(converterOf(self)));
}

PyObject *converterRepr(PyObject *self)
{
    // An uninitialized object still gets a repr, where converterName() would raise: a debugger or
    // an error message may show one at any time.
    if (!converterOf(self))
        return PyUnicode_FromString("<morvelle.Converter (not initialized)>");
    PyObject *name = converterName(self, nullptr);
    if (!name)
        return nullptr;
    PyObject *repr = PyUnicode_FromFormat("morvelle.Converter(%R)", name);
    Py_DECREF(name);
    return repr;
}

// METH_O passes the one argument as it is, unchecked, so the test for str in callOnText() is what
// stands between these methods and other types.
PyMethodDef converterMethods[] = {
    {"convert", converterConvert, METH_O,
     "convert(text) -> str\n\nThe text converted; every other character stays as it is."},
    {"ambiguities", converterAmbiguities, METH_O,
     "ambiguities(text) -> (str, list[Mark])\n\nThe text converted, and the places where no "
     "phrase decided between candidates: Mark(start, end, candidates), indices into the "
     "converted text, the chosen candidate first."},
    {"ambiguity_records", converterRecords, METH_O,
     "ambiguity_records(text) -> str\n\nThe JSON lines of morvelle-convert --ambiguities."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef converterProperties[] = {
    {"name", converterName, nullptr, "The listed id, or the configuration file's path.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot converterSlots[] = {
    {Py_tp_doc,
     const_cast<char *>("Converter(conversion='s2t', *, include_tofu_risk_dictionaries=False, "
                        "search_folders=(), parallel=False)\n\n"
                        "A conversion, opened once: a listed id (see conversions()) or a "
                        "configuration file's path, found as morvelle-convert -c finds it. Threads "
                        "may share one. With parallel=True, texts of 4 MiB or more are converted "
                        "on as many threads as the process may run on.")},
    {Py_tp_new, reinterpret_cast<void *>(PyType_GenericNew)},
    {Py_tp_init, reinterpret_cast<void *>(converterInit)},
    {Py_tp_dealloc, reinterpret_cast<void *>(converterDealloc)},
    {Py_tp_repr, reinterpret_cast<void *>(converterRepr)},
    {Py_tp_methods, converterMethods},
    {Py_tp_getset, converterProperties},
    {0, nullptr},
};

// Without Py_TPFLAGS_BASETYPE Python code cannot derive from Converter. The garbage collector does
// not track instances either, and they hold no Python object that could form a cycle.
PyType_Spec converterSpec = {"morvelle.Converter", sizeof(ConverterObject), 0, Py_TPFLAGS_DEFAULT,
                             converterSlots};

PyObject *moduleConvert(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"text", "conversion", nullptr};
    PyObject *text = nullptr;
    const char *name = "s2t";
    // U accepts nothing but a str. For s, `name` points into UTF-8 that the argument's str keeps,
    // so it stays valid while the GIL is released below.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "U|s:convert", const_cast<char **>(keywords),
                                     &text, &name))
        return nullptr;
    char *error = nullptr;
    morvelle_converter *converter = nullptr;
    {
        const GilReleased released;
        converter = morvelle_open(name, &error);
    }
    if (!converter)
        return raiseFailure(error);
    PyObject *result = convertWith(converter, 1, text);
    // Also reached when the conversion failed; `result` is then null with the exception already
    // set, and is returned as it is.
    morvelle_close(converter);
    return result;
}

PyObject *moduleConversions(PyObject *, PyObject *)
{
    size_t count = 0;
    const morvelle_conversion *all = morvelle_conversions(&count);
    PyObject *list = PyList_New(static_cast<Py_ssize_t>(count));
    // If the list could not be made, the loop is skipped and null is returned with the exception
    // set. The entries are the library's own table, so nothing here frees them.
    for (size_t k = 0; list && k < count; ++k) {
        PyObject *entry = PyStructSequence_New(conversionType);
        if (!entry) {
            // Drops the list with the entries made so far and sets it to null, which tells Python
            // to raise.
            Py_CLEAR(list);
            break;
        }
        // The positions follow conversionFields; a change of order there must be made here too.
        PyStructSequence_SET_ITEM(entry, 0, PyUnicode_FromString(all[k].id));
        PyStructSequence_SET_ITEM(entry, 1, PyUnicode_FromString(all[k].description));
        PyStructSequence_SET_ITEM(entry, 2, PyUnicode_FromString(all[k].reverse_id));
        PyStructSequence_SET_ITEM(entry, 3, PyBool_FromLong(all[k].phrase_level));
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(k), entry);
    }
    return list;
}

PyObject *moduleUsePlainStrPath(PyObject *, PyObject *plain)
{
    // Any object has a truth value, but asking for it can run Python code and raise, which gives
    // -1.
    const int value = PyObject_IsTrue(plain);
    if (value < 0)
        return nullptr;
    usePlainStrPath(value != 0);
    Py_RETURN_NONE;
}

PyObject *moduleVersion(PyObject *, PyObject *)
{
    return PyUnicode_FromString(morvelle_version());
}

PyObject *moduleDataVersion(PyObject *, PyObject *)
{
    return PyUnicode_FromString(morvelle_data_version());
}

// convert takes three arguments where PyCFunction has two. METH_KEYWORDS makes Python call it with
// three, and the cast by way of void (*)() keeps compilers from warning of the mismatch.
PyMethodDef moduleFunctions[] = {
    {"convert", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(moduleConvert)),
     METH_VARARGS | METH_KEYWORDS,
     "convert(text, conversion='s2t') -> str\n\nThe text converted with a conversion opened for "
     "the call (a Converter is faster for many texts)."},
    {"conversions", moduleConversions, METH_NOARGS,
     "conversions() -> list[Conversion]\n\nEvery built-in conversion, as morvelle-convert --list "
     "shows them."},
    {"_use_plain_str_path", moduleUsePlainStrPath, METH_O,
     "_use_plain_str_path(plain)\n\nWith True, strs become UTF-8 and results strs by CPython's "
     "own encoder and decoder alone (for tests and benchmarks)."},
    {"version", moduleVersion, METH_NOARGS, "version() -> str\n\nThe library's version."},
    {"data_version", moduleDataVersion, METH_NOARGS,
     "data_version() -> str\n\nThe version of the OpenCC dictionaries built in."},
    {nullptr, nullptr, 0, nullptr},
};

// newMark() fills these by position: 0, 1, 2.
PyStructSequence_Field markFields[] = {
    {"start", "index of the mark's first character in the converted text"},
    {"end", "index after its last character"},
    {"candidates", "the chosen text first, then the others"},
    {nullptr, nullptr},
};
// The last number is how many fields show when a mark is used as a tuple; it must grow with
// markFields for a new field to be seen there.
PyStructSequence_Desc markDescription = {
    "morvelle.Mark", "A place where no phrase decided between candidates.", markFields, 3};

PyStructSequence_Field conversionFields[] = {
    {"id", "what Converter() takes: 's2t'"},
    {"description", "one line, in English"},
    {"reverse_id", "the conversion that goes back: 't2s'"},
    {"phrase_level", "True phrase by phrase (with marks), False character by character"},
    {nullptr, nullptr},
};
PyStructSequence_Desc conversionDescription = {"morvelle.Conversion", "A built-in conversion.",
                                               conversionFields, 4};

// Takes over the reference to `type`. PyModule_AddObject() takes it only on success, so a failure
// has to drop it here. A null `type` is a creation that failed with its exception set, which lets
// a caller pass PyType_FromSpec()'s result unchecked.
int addType(PyObject *module, const char *name, PyObject *type)
{
    if (!type)
        return -1;
    if (PyModule_AddObject(module, name, type) < 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

// The -1 says that the module keeps its state in globals, here the two type pointers, and so
// cannot be loaded anew for a subinterpreter.
PyModuleDef moduleDefinition = {
    PyModuleDef_HEAD_INIT,
    "morvelle._morvelle",
    "Chinese simplified/traditional conversion on libmorvelle.",
    -1,
    moduleFunctions,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// Python finds this function by its name: PyInit_ and the last part of the module's name,
// _morvelle, hence the two underscores.
PyMODINIT_FUNC PyInit__morvelle(void)
{
    PyObject *module = PyModule_Create(&moduleDefinition);
    if (!module)
        return nullptr;
    markType = PyStructSequence_NewType(&markDescription);
    conversionType = PyStructSequence_NewType(&conversionDescription);
    if (!markType || !conversionType) {
        Py_DECREF(module);
        return nullptr;
    }
    // addType() gives one reference to the module; this second one belongs to the global pointer.
    Py_INCREF(markType);
    Py_INCREF(conversionType);
    if (addType(module, "Converter", PyType_FromSpec(&converterSpec)) < 0 ||
        addType(module, "Mark", reinterpret_cast<PyObject *>(markType)) < 0 ||
        addType(module, "Conversion", reinterpret_cast<PyObject *>(conversionType)) < 0 ||
        PyModule_AddStringConstant(module, "__version__", morvelle_version()) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
