-- Network database, embedded form. Text lengths and whole numbers are checked here because
-- SQLite does not enforce declared types: a key is a whole number within 32 bits, as the
-- program holds it.

CREATE TABLE system_vmx (
    sys_group_no NUMERIC(10,0) NOT NULL
        CHECK (typeof(sys_group_no) = 'integer' AND
               sys_group_no BETWEEN -2147483648 AND 2147483647),
    sys_tap_no NUMERIC(10,0) NOT NULL
        CHECK (typeof(sys_tap_no) = 'integer' AND
               sys_tap_no BETWEEN -2147483648 AND 2147483647),
    sys_tech_detail VARCHAR(80) CHECK (length(sys_tech_detail) <= 80),
    sys_level NUMERIC(10,0),
    sys_weight NUMERIC(10,0),
    sys_up_date DATE,
    sys_alias1 VARCHAR(80) CHECK (length(sys_alias1) <= 80),
    sys_alias2 VARCHAR(80) CHECK (length(sys_alias2) <= 80),
    sys_alias3 VARCHAR(80) CHECK (length(sys_alias3) <= 80),
    sys_address VARCHAR(120) CHECK (length(sys_address) <= 120),
    sys_status VARCHAR(10) CHECK (length(sys_status) <= 10),
    equipment_type VARCHAR(10) CHECK (length(equipment_type) <= 10),
    couleur VARCHAR(30) CHECK (length(couleur) <= 30),
    parent_kyv_qvr_group_no NUMERIC(10,0)
        CHECK (parent_kyv_qvr_group_no IS NULL OR (typeof(parent_kyv_qvr_group_no) = 'integer' AND
               parent_kyv_qvr_group_no BETWEEN -2147483648 AND 2147483647)),
    parent_kyv_qvr_tap_no NUMERIC(10,0)
        CHECK (parent_kyv_qvr_tap_no IS NULL OR (typeof(parent_kyv_qvr_tap_no) = 'integer' AND
               parent_kyv_qvr_tap_no BETWEEN -2147483648 AND 2147483647)),
    base_status VARCHAR(10) CHECK (length(base_status) <= 10),
    user_field1 VARCHAR(120) CHECK (length(user_field1) <= 120),
    user_field2 VARCHAR(120) CHECK (length(user_field2) <= 120),
    user_field3 VARCHAR(120) CHECK (length(user_field3) <= 120),
    PRIMARY KEY (sys_group_no, sys_tap_no)
);

CREATE TABLE equipment (
    equipment_type VARCHAR(10) CHECK (length(equipment_type) <= 10),
    equipment_alias VARCHAR(20) CHECK (length(equipment_alias) <= 20),
    equipment_desc VARCHAR(80) CHECK (length(equipment_desc) <= 80),
    PRIMARY KEY (equipment_type)
);

CREATE TABLE control (
    control_port VARCHAR(80) CHECK (length(control_port) <= 80),
    control_desc VARCHAR(80) CHECK (length(control_desc) <= 80),
    control_alias VARCHAR(20) CHECK (length(control_alias) <= 20),
    PRIMARY KEY (control_port)
);

CREATE TABLE status (
    status_type VARCHAR(10) CHECK (length(status_type) <= 10),
    status_desc VARCHAR(80) CHECK (length(status_desc) <= 80),
    status_alias VARCHAR(80) CHECK (length(status_alias) <= 80),
    PRIMARY KEY (status_type)
);

CREATE TABLE type_status (
    status_type VARCHAR(10) CHECK (length(status_type) <= 10),
    equipment_type VARCHAR(10) CHECK (length(equipment_type) <= 10),
    PRIMARY KEY (status_type, equipment_type)
);

CREATE TABLE equipment_control (
    equipment_type VARCHAR(10) CHECK (length(equipment_type) <= 10),
    control_port VARCHAR(80) CHECK (length(control_port) <= 80),
    PRIMARY KEY (equipment_type, control_port)
);
