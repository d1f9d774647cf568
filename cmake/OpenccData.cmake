# The OpenCC dictionaries and configurations the phrase engine compiles and embeds: the data of
# the npm package opencc, pinned to one version and checked byte for byte. Lexicon changes come
# only from a new pinned version here.
#
# MORVELLE_OPENCC_DATA names the package's tarball (as `npm pack opencc@1.4.2` writes it, which
# tools/setup does into the cache below) or a folder where it is unpacked. Sets
# MORVELLE_OPENCC_PACKAGE_DIR to the package's root: LICENSE (Apache-2.0, which travels with
# the data) and prebuilds/assets/.

include(${CMAKE_CURRENT_LIST_DIR}/NpmPackage.cmake)

set(MORVELLE_OPENCC_VERSION 1.4.2)
set(morvelle_opencc_tarball_sha512
    7c0a3c189cb45e1172c3dcc8b041e611528bfaa2bca9bc3485c0a3a8a379727d9403b14f394e9bd77c69aa94947fc98b34b84132621566ee89f9f12327629cc9)

# The same cache folder tools/setup uses, so every build tree finds the data without flags.
if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(morvelle_cache_home "$ENV{XDG_CACHE_HOME}")
elseif(NOT "$ENV{HOME}" STREQUAL "")
    set(morvelle_cache_home "$ENV{HOME}/.cache")
else()
    set(morvelle_cache_home "$ENV{LOCALAPPDATA}")
endif()
set(MORVELLE_OPENCC_DATA "${morvelle_cache_home}/morvelle/opencc-${MORVELLE_OPENCC_VERSION}.tgz"
    CACHE PATH "The opencc ${MORVELLE_OPENCC_VERSION} npm package: its tarball or an unpacked folder")

# SHA-256 of every file the build uses, relative to the package root.
set(morvelle_opencc_files
    LICENSE b534e465949558eec2597b04f5092b5e161236a68dfbfd04d547592ac3964308
    CJK_Compatibility_Ideographs.ocd2 4b1faa6649012f524068ec18c0fb520ead343c11cbe0a8e4c8853ca61369d666
    HKPhrases.ocd2 2216e55024b7f2674245fe860452c7c378ecc0e145ca51dcd944de76a6c62687
    HKPhrasesRev.ocd2 f4642fa9e73454ab91e13197ebabcca8343fc042f1997796c5a2cce3ff2bbddd
    HKVariants.ocd2 b4be56685bddda964977bbd271f976df939d1f46a75332b8f9e793d0f06e6c7c
    HKVariantsPhrases.ocd2 80c215b6bef0f324a71340bc21164d063c5540af6f50c07fd1c703af9c1207da
    HKVariantsRev.ocd2 a7b4a063fb5246722762364b0e675247c91fb3a8f195aa741f1459a776d10118
    HKVariantsRevPhrases.ocd2 93a5a86d77bfa7bfa5fe8aae3ddc1e5d33d9ac5eac3866849c98974fca0938ee
    JPShinjitaiCharacters.ocd2 2a5b7494d064967d482ac110772c03d2a5cdd53760eaeb07646d1f5a197cac15
    JPShinjitaiCharactersRev.ocd2 773f3817dcb9a520ac4437b9502585886497282a65d768183057f4d61de572dd
    JPShinjitaiPhrases.ocd2 66ddb233c180f5f622d16cf9d1b28448e8935ce8d8396b7716d79db0ffb5fcad
    STCharacters.ocd2 94639fe1d2bbeb3dcb4f29a297cda70ecfd26425b8a935f4b6bac0746c3987f2
    STPhrases.ocd2 c472f936ab624e8887ed48c2572d0af68b904f0be72d98e237a6b8c1f5de024d
    STPhrases_GeneratedFromRegionalPhrases.ocd2 815bbb98c644095fb0bfd76dbf259b9da4350a19d4927b2342e7928fb26b20e2
    TSCharacters.ocd2 7a994de7900707925fac9c68728a6bb9cf3059870426f661cf31b601efbf5f2f
    TSCharactersExt.ocd2 e2b0286801dcd1d26119d19ba8b8a35cde021ec173468255d117c4c0951b2906
    TSPhrases.ocd2 2b722237cc00a4ac985790deb6a68c99f34de10e980a0029ac82c72b0f7ae22b
    TWPhrases.ocd2 4298bc78f8ff472eed0afd31996cb35f6e56cd4ace5ef8a6d27a35a5374b9476
    TWPhrasesRev.ocd2 839f5a71c1f02f594f23a54815d9bca4656ca661a7e32805504c67420496da47
    TWVariants.ocd2 ed89fe928857500a77cbb601be4a1769da34ce863875eaae18d1d50bd036db5e
    TWVariantsPhrases.ocd2 a9c356943779f1d9af8b38751fe9222a02dc211a56c83f83871cfc8558afe178
    TWVariantsRev.ocd2 fc043bdf0224666921983f2badcac8faa5e59d8a681a5525c527c9926f66775d
    TWVariantsRevPhrases.ocd2 ae91cb45c12f737bde2b9e340c38efaa7e1868cf55e59a62cc8199de020113e2
    hk2s.json b5fb0d6447f1f111c02a99f405d678b40a97bf73de0a25000219878994a8da37
    hk2sp.json 8a36e56922fa67aeaffb7d145520ed302276aaaf3ab05c092a10615eeda8a161
    hk2t.json e773001c761c5540c38a66baa378f2a8c65378fa09446186b1c4dd78815bccf3
    jp2t.json bf056ab3be0c2d0898873662a12d39f8528419a36bc3ad128854a1faefe2c713
    s2hk.json b3a4b6c7f5fdd61c4f7e6eaa292d9a0e29eece584c35fe04fc124b1d9796051b
    s2hkp.json d95e38c22f07d8bc1b6d2dd004c590f0881c781fff76b53bf5f9b639e7980619
    s2t.json a188392af5ca23e1d602c5a93651f1d852fccdaa24c2b29abed7a0c8ac359048
    s2tw.json 5830ee3440ba3dc6bf1e197205b4248e2d860b8a3680475db4419b0dbf96ac39
    s2twp.json 681dd1ff5f3a1efe93a6f56006ee7f58f767fa0366fd3a2ec6165c983e39415d
    t2hk.json 8e2336420ed33b6991841921e930414919d922bd287677f5973564c85b6a3c9b
    t2jp.json 6ac813c83a0e57e9d4ff5fd968188ff9e8bc0564dbc833e77fca0c338d27d285
    t2s.json 96fe5cc374a80ccc49e3370006cce3aefe4af955868ae0b14fb3079ec695be4f
    t2tw.json bdaa75b82ec25daecb3ce376277e90c7c3388eb9345628650c66a804a2772a19
    tw2s.json 9bf1810eea822bcdedc0b24b303348d859ecf8307f379c9c2d210428e0620ff9
    tw2sp.json f8cf900c1b456a7d2e8477f5bf146814071d28ad64ef37fbc0ae757930c167d5
    tw2t.json 5bc1991e12b35100b2df4b6b534bbaeeb18fbbabe5cd5c15c611736011225530
)

set(morvelle_opencc_help "Run tools/setup, which downloads it with `npm pack opencc@${MORVELLE_OPENCC_VERSION}` \
into ${morvelle_cache_home}/morvelle/, or pass -DMORVELLE_OPENCC_DATA=<the tarball or its unpacked folder>.")

morvelle_npm_package_root("${MORVELLE_OPENCC_DATA}" ${morvelle_opencc_tarball_sha512} prebuilds
    "opencc ${MORVELLE_OPENCC_VERSION}" "${morvelle_opencc_help}" MORVELLE_OPENCC_PACKAGE_DIR)
# The licence sits at the package's root, the rest in prebuilds/assets/.
set(morvelle_opencc_paths ${morvelle_opencc_files})
list(TRANSFORM morvelle_opencc_paths PREPEND "prebuilds/assets/" REGEX "\\.(ocd2|json)$")
morvelle_check_package_files("${MORVELLE_OPENCC_PACKAGE_DIR}" "opencc ${MORVELLE_OPENCC_VERSION}"
    "${morvelle_opencc_help}" ${morvelle_opencc_paths})
