# The vendor's public key built into setup.exe: seal_key_resource(PEM RC) checks with openssl that
# PEM is a P-256 public key and writes RC, a resource script that carries its point X||Y (64 bytes)
# as the RCDATA resource UPDATE_SEAL_KEY. Anything else stops the configure with the reason. The
# script depends only on the key, so the build stays reproducible.
#
# Also a script, for tests: cmake -DPEM=key.pem -DRC=out.rc -P cmake/seal_key.cmake

# Every byte of a P-256 SubjectPublicKeyInfo before the point's X is fixed (named curve, uncompressed).
set(SEAL_KEY_INFO_HEAD "3059301306072a8648ce3d020106082a8648ce3d03010703420004")

function(seal_key_resource pem rc)
    find_program(SEAL_OPENSSL openssl)
    if(NOT SEAL_OPENSSL)
        message(FATAL_ERROR "UPDATE_PUBLIC_KEY needs openssl at configure time to read the key; install it")
    endif()
    if(NOT EXISTS "${pem}" OR IS_DIRECTORY "${pem}")
        message(FATAL_ERROR "UPDATE_PUBLIC_KEY: no key file \"${pem}\"")
    endif()
    file(READ "${pem}" text)
    if(text MATCHES "PRIVATE KEY")
        message(FATAL_ERROR "UPDATE_PUBLIC_KEY: \"${pem}\" is a private key. Give the public key "
            "(openssl ec -in PRIVATE.pem -pubout -out vendor-public.pem) and keep the private key out of "
            "every build folder and checkout.")
    endif()
    get_filename_component(dir "${rc}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND "${SEAL_OPENSSL}" pkey -pubin -in "${pem}" -noout
                    RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        string(STRIP "${error}" error)
        string(REGEX REPLACE "\n.*" "" error "${error}")
        message(FATAL_ERROR "UPDATE_PUBLIC_KEY: \"${pem}\" is not a public key in PEM form (openssl: ${error})")
    endif()
    set(der "${rc}.der")
    execute_process(COMMAND "${SEAL_OPENSSL}" pkey -pubin -in "${pem}" -ec_conv_form uncompressed -outform DER -out "${der}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    set(hex "")
    if(status EQUAL 0)
        file(READ "${der}" hex HEX)
    endif()
    file(REMOVE "${der}")
    string(LENGTH "${SEAL_KEY_INFO_HEAD}" headLength)
    string(LENGTH "${hex}" length)
    math(EXPR expected "${headLength} + 128")
    set(head "")
    if(length GREATER_EQUAL ${headLength})
        string(SUBSTRING "${hex}" 0 ${headLength} head)
    endif()
    if(NOT length EQUAL expected OR NOT head STREQUAL SEAL_KEY_INFO_HEAD)
        execute_process(COMMAND "${SEAL_OPENSSL}" pkey -pubin -in "${pem}" -noout -text_pub
                        OUTPUT_VARIABLE description ERROR_QUIET)
        string(REGEX MATCH "^[^\n]*" first "${description}")
        string(REGEX MATCH "(ASN1 OID|NIST CURVE): [^\n]*" curve "${description}")
        message(FATAL_ERROR "UPDATE_PUBLIC_KEY: \"${pem}\" is not a P-256 (prime256v1) EC public key "
            "(${first} ${curve}). Make one with: openssl ecparam -name prime256v1 -genkey -noout -out PRIVATE.pem")
    endif()
    string(SUBSTRING "${hex}" ${headLength} 128 point)
    # RCDATA numbers are 16-bit little-endian words: bytes b0 b1 become 0xb1b0.
    set(words "")
    foreach(at RANGE 0 124 4)
        string(SUBSTRING "${point}" ${at} 2 low)
        math(EXPR next "${at} + 2")
        string(SUBSTRING "${point}" ${next} 2 high)
        list(APPEND words "0x${high}${low}")
    endforeach()
    list(JOIN words ", " body)
    file(CONFIGURE OUTPUT "${rc}" CONTENT
        "// Generated from the vendor's public key: its P-256 point X||Y.\nUPDATE_SEAL_KEY RCDATA { ${body} }\n")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    seal_key_resource("${PEM}" "${RC}")
endif()
