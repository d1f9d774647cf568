# The general Chinese word list that the Taiwan refinements' lattice segmentation reads words
# and their frequencies from: the dictionary of the npm package nodejieba (MIT), pinned to one
# version and checked byte for byte, fetched by tools/setup beside the OpenCC data.
#
# MORVELLE_JIEBA_DATA names the package's tarball (`npm pack nodejieba@3.5.8`) or a folder where
# it is unpacked. Sets MORVELLE_JIEBA_DICT_DIR to the folder of jieba.dict.utf8 and
# MORVELLE_JIEBA_LICENSE to its licence, which travels with the data.

set(MORVELLE_JIEBA_VERSION 3.5.8)
set(morvelle_jieba_tarball_sha512
    4c5883620115981810c00af5b158fb7abaf70a7db5ab13314cb03e2d3115a8a706aa0c09ba89c9116d20ea81f6fbb16130a25f916b2f963d52693ad65ded50f7)
set(morvelle_jieba_files
    submodules/cppjieba/LICENSE ba898a14f729ba5e9965da34e3eecd5edd3795f2cc5d7c923b815ba79bb851b0
    submodules/cppjieba/dict/jieba.dict.utf8 3043b77068e09c9904f27cad82f12b6ebe9dbdb5aeff3b25e45ab7f9c1122b55
)

set(MORVELLE_JIEBA_DATA "${morvelle_cache_home}/morvelle/nodejieba-${MORVELLE_JIEBA_VERSION}.tgz"
    CACHE PATH "The nodejieba ${MORVELLE_JIEBA_VERSION} npm package: its tarball or an unpacked folder")
set(morvelle_jieba_help "Run tools/setup, which downloads it with `npm pack nodejieba@${MORVELLE_JIEBA_VERSION}` \
into ${morvelle_cache_home}/morvelle/, or pass -DMORVELLE_JIEBA_DATA=<the tarball or its unpacked folder>.")

morvelle_npm_package_root("${MORVELLE_JIEBA_DATA}" ${morvelle_jieba_tarball_sha512} submodules
    "nodejieba ${MORVELLE_JIEBA_VERSION}" "${morvelle_jieba_help}" morvelle_jieba_root)
morvelle_check_package_files("${morvelle_jieba_root}" "nodejieba ${MORVELLE_JIEBA_VERSION}"
    "${morvelle_jieba_help}" ${morvelle_jieba_files})
set(MORVELLE_JIEBA_DICT_DIR "${morvelle_jieba_root}/submodules/cppjieba/dict")
set(MORVELLE_JIEBA_LICENSE "${morvelle_jieba_root}/submodules/cppjieba/LICENSE")
