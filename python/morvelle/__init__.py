"""Chinese simplified/traditional conversion: Morvelle's engine (libmorvelle) from Python.

    >>> import morvelle
    >>> morvelle.convert("汉字转换", "s2t")
    '漢字轉換'
    >>> morvelle.Converter("s2twp").convert("软件和鼠标")
    '軟體和滑鼠'

Text is str in and str out. Conversions release the GIL, so threads sharing one Converter
convert at once. A name or configuration that cannot be opened raises ValueError.
"""

from morvelle._morvelle import (
    Conversion,
    Converter,
    Mark,
    __version__,
    conversions,
    convert,
    data_version,
    version,
)

__all__ = [
    "Conversion",
    "Converter",
    "Mark",
    "__version__",
    "conversions",
    "convert",
    "data_version",
    "version",
]
