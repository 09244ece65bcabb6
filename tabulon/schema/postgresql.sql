-- Network database on a PostgreSQL server. A key is a whole number within 32 bits, as the
-- program holds it.

CREATE TABLE system_vmx (
    sys_group_no NUMERIC(10,0) NOT NULL
        CHECK (sys_group_no BETWEEN -2147483648 AND 2147483647),
    sys_tap_no NUMERIC(10,0) NOT NULL
        CHECK (sys_tap_no BETWEEN -2147483648 AND 2147483647),
    sys_tech_detail VARCHAR(80),
    sys_level NUMERIC(10,0),
    sys_weight NUMERIC(10,0),
    sys_up_date DATE,
    sys_alias1 VARCHAR(80),
    sys_alias2 VARCHAR(80),
    sys_alias3 VARCHAR(80),
    sys_address VARCHAR(120),
    sys_status VARCHAR(10),
    equipment_type VARCHAR(10),
    couleur VARCHAR(30),
    parent_kyv_qvr_group_no NUMERIC(10,0)
        CHECK (parent_kyv_qvr_group_no BETWEEN -2147483648 AND 2147483647),
    parent_kyv_qvr_tap_no NUMERIC(10,0)
        CHECK (parent_kyv_qvr_tap_no BETWEEN -2147483648 AND 2147483647),
    base_status VARCHAR(10),
    user_field1 VARCHAR(120),
    user_field2 VARCHAR(120),
    user_field3 VARCHAR(120),
    PRIMARY KEY (sys_group_no, sys_tap_no)
);

CREATE TABLE equipment (
    equipment_type VARCHAR(10) NOT NULL,
    equipment_alias VARCHAR(20),
    equipment_desc VARCHAR(80),
    PRIMARY KEY (equipment_type)
);

CREATE TABLE control (
    control_port VARCHAR(80) NOT NULL,
    control_desc VARCHAR(80),
    control_alias VARCHAR(20),
    PRIMARY KEY (control_port)
);

CREATE TABLE status (
    status_type VARCHAR(10) NOT NULL,
    status_desc VARCHAR(80),
    status_alias VARCHAR(80),
    PRIMARY KEY (status_type)
);

CREATE TABLE type_status (
    status_type VARCHAR(10) NOT NULL,
    equipment_type VARCHAR(10) NOT NULL,
    PRIMARY KEY (status_type, equipment_type)
);

CREATE TABLE equipment_control (
    equipment_type VARCHAR(10) NOT NULL,
    control_port VARCHAR(80) NOT NULL,
    PRIMARY KEY (equipment_type, control_port)
);
